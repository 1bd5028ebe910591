#pragma once
// Whole-file access and the one-time set-up of the shared utility tables.

// Fills the hex tables and seeds the C library's random generator.
void initqxtools();
