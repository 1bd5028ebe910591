#pragma once
// The height of the decoration the desktop draws above a standard window,
// learnt without putting a window on screen.

// The decoration's height in pixels; 0 where windows have none or the
// desktop does not tell before a window is shown. A window is made for the
// question but never shown. UI thread only.
int app_QtDecorationHeight();
