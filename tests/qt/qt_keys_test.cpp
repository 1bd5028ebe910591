/*
 * Checks how Qt input becomes the terminal's key and mouse input. It first tests the bare mapping
 * from a Qt key, its text and its modifiers to a classic key code, a character string and a
 * modifier word. It then sends real QKeyEvents and QMouseEvents to the view of a test window and
 * reads the t_Event each one leaves in the global key or mouse queue. The view tests share the
 * single QApplication and platform made by qtPlatform(). They clear both queues before each case,
 * because the queues are globals that outlive every test.
 */
#include "app/qt/qt_keys.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <string>

#include "terminal/events.h"
#include "tests/qt/qt_fixture.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

namespace {

// Spells a single code point as UTF-8 through QString, so that the table can give private-use
// characters such as 0xF702 by number.
std::string utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Int kShift = t_ShiftBit, kControl = t_ControlBit, kOption = t_OptionBit, kCommand = t_CommandBit;
constexpr Int kPad = t_NumericPadBit, kFn = t_FnBit;

// ---- the mapping on its own ----

struct MapCase {
  int key;
  const char* text;
  Qt::KeyboardModifiers modifiers;
  // -1 when the key has no classic code, as for F21 to F35 and for the keys of other layouts at
  // the table's end.
  Int code;
  std::string characters;
  // The expected word does not only echo the modifiers passed in: the arrows add kFn | kPad,
  // Dead_Grave gives kShift even with kNone, and Dead_Tilde gives kOption.
  Int word;
};

// One Qt key can map two ways depending on its modifiers: Key_Enter with KeypadModifier gives 76
// and "\x03", and Key_Period on the keypad gives 65 against 47 for the plain key. Help and Insert
// both give 114.
const MapCase kMapCases[] = {
    {Qt::Key_Left, "", kNone, 123, utf8(0xF702), kFn | kPad},
    {Qt::Key_Right, "", kNone, 124, utf8(0xF703), kFn | kPad},
    {Qt::Key_Down, "", kNone, 125, utf8(0xF701), kFn | kPad},
    {Qt::Key_Up, "", Qt::ShiftModifier, 126, utf8(0xF700), kShift | kFn | kPad},
    {Qt::Key_Home, "", kNone, 115, utf8(0xF729), kFn},
    {Qt::Key_End, "", kNone, 119, utf8(0xF72B), kFn},
    {Qt::Key_PageUp, "", kNone, 116, utf8(0xF72C), kFn},
    {Qt::Key_PageDown, "", kNone, 121, utf8(0xF72D), kFn},
    {Qt::Key_Delete, "\x7f", kNone, 117, utf8(0xF728), kFn},
    {Qt::Key_Help, "", kNone, 114, utf8(0xF746), kFn},
    {Qt::Key_Insert, "", kNone, 114, utf8(0xF746), kFn},
    {Qt::Key_Backspace, "\b", kNone, 51, "\x7f", 0},
    {Qt::Key_Return, "\r", kNone, 36, "\r", 0},
    {Qt::Key_Enter, "\r", Qt::KeypadModifier, 76, "\x03", kPad},
    {Qt::Key_Escape, "\x1b", kNone, 53, "\x1b", 0},
    {Qt::Key_Clear, "", Qt::KeypadModifier, 71, utf8(0xF739), kPad},
    {Qt::Key_Tab, "\t", kNone, 48, "\t", 0},
    {Qt::Key_Backtab, "", Qt::ShiftModifier, 48, "\x19", kShift},
    {Qt::Key_Space, " ", kNone, 49, " ", 0},
    {Qt::Key_F1, "", kNone, 122, utf8(0xF704), kFn},
    {Qt::Key_F5, "", kNone, 96, utf8(0xF708), kFn},
    {Qt::Key_F12, "", kNone, 111, utf8(0xF70F), kFn},
    {Qt::Key_F20, "", kNone, 90, utf8(0xF717), kFn},
    {Qt::Key_F21, "", kNone, -1, utf8(0xF718), kFn},
    {Qt::Key_F35, "", kNone, -1, utf8(0xF726), kFn},
    {Qt::Key_Dead_Circumflex, "^", kNone, 10, "", 0},
    {Qt::Key_Dead_Acute, "", kNone, 24, "", 0},
    {Qt::Key_Dead_Grave, "", Qt::ShiftModifier, 24, "", kShift},
    {Qt::Key_Dead_Grave, "", kNone, 24, "", kShift},
    {Qt::Key_Dead_Diaeresis, "", kNone, 32, "", 0},
    {Qt::Key_Dead_Tilde, "", kNone, 45, "", kOption},
    {Qt::Key_A, "a", kNone, 0, "a", 0},
    {Qt::Key_A, "A", Qt::ShiftModifier, 0, "A", kShift},
    {Qt::Key_S, "s", kNone, 1, "s", 0},
    {Qt::Key_E, "e", Qt::AltModifier, 14, "e", kOption},
    {Qt::Key_H, "\b", Qt::ControlModifier, 4, "\b", kControl},
    {Qt::Key_L, "\f", Qt::ControlModifier | Qt::AltModifier, 37, "\f", kControl | kOption},
    {Qt::Key_X, "x", Qt::MetaModifier, 7, "x", kCommand},
    {Qt::Key_Y, "y", kNone, 16, "y", 0},
    {Qt::Key_Z, "z", kNone, 6, "z", 0},
    {Qt::Key_N, "n", kNone, 45, "n", 0},
    {Qt::Key_2, "2", kNone, 19, "2", 0},
    {Qt::Key_At, "@", Qt::ShiftModifier, 19, "@", kShift},
    {Qt::Key_0, "0", kNone, 29, "0", 0},
    {Qt::Key_7, "7", kNone, 26, "7", 0},
    {Qt::Key_Comma, ",", kNone, 43, ",", 0},
    {Qt::Key_Period, ".", kNone, 47, ".", 0},
    {Qt::Key_Slash, "/", kNone, 44, "/", 0},
    {Qt::Key_QuoteLeft, "`", kNone, 50, "`", 0},
    {Qt::Key_0, "0", Qt::KeypadModifier, 82, "0", kPad},
    {Qt::Key_7, "7", Qt::KeypadModifier | Qt::AltModifier, 89, "7", kPad | kOption},
    {Qt::Key_8, "8", Qt::KeypadModifier, 91, "8", kPad},
    {Qt::Key_9, "9", Qt::KeypadModifier, 92, "9", kPad},
    {Qt::Key_Plus, "+", Qt::KeypadModifier, 69, "+", kPad},
    {Qt::Key_Period, ",", Qt::KeypadModifier, 65, ",", kPad},
    // Keys of other layouts keep their text and have no classic code.
    {0x20AC, "\u20AC", kNone, -1, "\u20AC", 0},
    {Qt::Key_Aring, "\u00E5", kNone, -1, "\u00E5", 0},
    {0x0416, "\u0436", kNone, -1, "\u0436", 0},
};

TEST(QtKeyMap, KeysGiveClassicCodesCharactersAndModifiers) {
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.key << " text '" << c.text << "'");
    const auto description = app_QtKeyDescription(c.key, QString::fromUtf8(c.text), c.modifiers);
    // An ASSERT inside the loop ends the whole test at the first row that yields no description,
    // so the rows after it go unchecked in that run.
    ASSERT_TRUE(description.has_value());
    EXPECT_EQ(description->KeyCode, c.code);
    EXPECT_EQ(description->Characters, c.characters);
    EXPECT_EQ(description->Modifiers, c.word);
  }
}

TEST(QtKeyMap, KeysThatTypeNothingGiveNoDescription) {
  EXPECT_FALSE(app_QtKeyDescription(Qt::Key_VolumeUp, "", kNone).has_value());
  // A Command combination whose text is empty gives nothing either, just as a key like VolumeUp
  // does.
  EXPECT_FALSE(app_QtKeyDescription(Qt::Key_A, "", Qt::MetaModifier).has_value());
}

TEST(QtKeyMap, ModifierKeysAndTheirBits) {
  struct Case {
    int key;
    bool modifier;
    Int bit;
  };
  // CapsLock and AltGr count as modifier keys but carry bit 0, so they add nothing to the modifier
  // word.
  const Case cases[] = {
      {Qt::Key_Shift, true, kShift},    {Qt::Key_Control, true, kControl}, {Qt::Key_Alt, true, kOption},
      {Qt::Key_Meta, true, kCommand},   {Qt::Key_CapsLock, true, 0},       {Qt::Key_AltGr, true, 0},
      {Qt::Key_A, false, 0},            {Qt::Key_Left, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(app_QtIsModifierKey(c.key), c.modifier);
    EXPECT_EQ(app_QtModifierKeyBit(c.key), c.bit);
  }
  // Each Qt modifier flag adds its own bit; Keypad becomes kPad.
  EXPECT_EQ(app_QtModifierWord(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier |
                               Qt::KeypadModifier),
            kShift | kControl | kOption | kCommand | kPad);
}

// ---- through a view into the event layer ----

class QtViewInput : public testing::Test {
 protected:
  static constexpr uint8_t kWindow = 3;
  void SetUp() override {
    platform = &qtPlatform();
    // The tests below rely on what this call gives: a 32 x 32 picture with a border of 16 on each
    // side, as the clicks' WindowX and WindowY show.
    window = &testWindow(kWindow, 8, 4, 2);  // 32 x 32 pixels, border 16
    view = platform->window(kWindow)->view();
    // Earlier tests may have left events in these global queues.
    t_KeyQueue.clear();
    t_MouseQueue.clear();
  }
  QtPlatform* platform = nullptr;
  t_Window* window = nullptr;
  QtView* view = nullptr;
};

struct ValueCase {
  int key;
  const char* text;
  Qt::KeyboardModifiers modifiers;
  Int value;  // -1: no event
  bool cursorKey = false;
  bool functionKey = false;
};

// The value sent to the program is not the classic code. The arrows give 8, 21, 11 and 10 and mark
// CursorKeyPressed. F1 gives 129 and Help gives 195, both marking FunctionKeyPressed. Keypad Alt+7
// gives 229, the same value as Aring. The Cyrillic key and VolumeDown give no event.
const ValueCase kValueCases[] = {
    {Qt::Key_Left, "", kNone, 8, true},
    {Qt::Key_Right, "", kNone, 21, true},
    {Qt::Key_Up, "", kNone, 11, true},
    {Qt::Key_Down, "", kNone, 10, true},
    {Qt::Key_Home, "", kNone, 2, true},
    {Qt::Key_End, "", kNone, 5, true},
    {Qt::Key_PageUp, "", kNone, 18, true},
    {Qt::Key_PageDown, "", kNone, 3, true},
    {Qt::Key_H, "\b", Qt::ControlModifier, 8},
    {Qt::Key_F1, "", kNone, 129, false, true},
    {Qt::Key_F2, "", kNone, 130, false, true},
    {Qt::Key_Help, "", kNone, 195, false, true},
    {Qt::Key_Delete, "", kNone, 7},
    {Qt::Key_Backspace, "\b", kNone, 127},
    {Qt::Key_Return, "\r", kNone, 13},
    {Qt::Key_Enter, "\r", Qt::KeypadModifier, 13},
    {Qt::Key_Escape, "\x1b", kNone, 27},
    {Qt::Key_Clear, "", Qt::KeypadModifier, 27},
    {Qt::Key_Tab, "\t", kNone, 9},
    {Qt::Key_Backtab, "", Qt::ShiftModifier, 20},
    {Qt::Key_Dead_Circumflex, "", kNone, 94},
    {Qt::Key_Dead_Acute, "", kNone, 180},
    {Qt::Key_Dead_Grave, "", kNone, 96},
    {Qt::Key_Dead_Diaeresis, "", kNone, 175},
    {Qt::Key_Dead_Tilde, "", kNone, 126},
    {0x20AC, "\u20AC", kNone, 164},
    {Qt::Key_Aring, "\u00E5", kNone, 229},
    {Qt::Key_7, "7", Qt::KeypadModifier | Qt::AltModifier, 229},
    {Qt::Key_8, "8", Qt::KeypadModifier | Qt::AltModifier, 230},
    {Qt::Key_7, "7", Qt::KeypadModifier, 55},
    {Qt::Key_L, "\f", Qt::ControlModifier | Qt::AltModifier, 0},
    {Qt::Key_A, "a", kNone, 97},
    {Qt::Key_Z, "Z", Qt::ShiftModifier, 90},
    {0x0416, "\u0436", kNone, -1},
    {Qt::Key_VolumeDown, "", kNone, -1},
};

TEST_F(QtViewInput, KeyPressesReachTheKeyQueueWithTheirValues) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.key << " text '" << c.text << "'");
    t_KeyQueue.clear();
    // sendEvent delivers synchronously, so t_KeyIsDown and the queue can be checked straight away
    // without running the event loop.
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    QCoreApplication::sendEvent(view, &press);
    // A key that types nothing does not reach the view's key handling at all.
    EXPECT_EQ(t_KeyIsDown.load(), c.key != Qt::Key_VolumeDown);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, QString::fromUtf8(c.text));
    QCoreApplication::sendEvent(view, &release);
    EXPECT_FALSE(t_KeyIsDown.load());
    if (c.value < 0) {
      EXPECT_EQ(t_KeyQueue.size(), 0u);
      continue;
    }
    t_Event event;
    ASSERT_EQ(t_KeyQueue.size(), 1u);
    ASSERT_TRUE(t_KeyQueue.newest(event));
    // Kind 1 is a key event; the mouse test below expects Kind 2.
    EXPECT_EQ(event.Kind, 1);
    EXPECT_EQ(event.Window, kWindow);
    EXPECT_EQ(event.Value, c.value);
    EXPECT_EQ(event.CursorKeyPressed, c.cursorKey);
    EXPECT_EQ(event.FunctionKeyPressed, c.functionKey);
    EXPECT_GT(event.Time, 0);
  }
}

// The Alt press already carries ShiftModifier, yet Shift stays set on its own. Releasing Shift
// clears only Shift, so each key's state is tracked apart from the other.
TEST_F(QtViewInput, ModifierKeysAloneOnlyChangeTheModifierState) {
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &shift);
  EXPECT_TRUE(t_ModifierState.Shift);
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::ShiftModifier);
  QCoreApplication::sendEvent(view, &alt);
  EXPECT_TRUE(t_ModifierState.Shift);
  EXPECT_TRUE(t_ModifierState.Option);
  QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier);
  QCoreApplication::sendEvent(view, &shiftUp);
  EXPECT_FALSE(t_ModifierState.Shift);
  EXPECT_TRUE(t_ModifierState.Option);
  QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  QCoreApplication::sendEvent(view, &altUp);
  EXPECT_FALSE(t_ModifierState.Option);
  EXPECT_EQ(t_KeyQueue.size(), 0u);
}

TEST(QtPictureRect, KeepsThePicturesShapeCentredInTheView) {
  struct Case {
    QSize view;
    Int width, height;
    QRectF shown;
  };
  // The picture is scaled by the smaller of the two view-to-picture ratios and then centred. For
  // 800x420 against 1312x832, the scale is min(0.61, 0.505) = 0.505, which gives a width of 662
  // and x = (800 - 662) / 2 = 69. For 1400x800 against 640x400, the scale is 2, which gives 1280
  // wide and x = 60.
  const Case cases[] = {
      {{640, 400}, 640, 400, {0, 0, 640, 400}},       // its own size
      {{1280, 800}, 640, 400, {0, 0, 1280, 800}},     // twice
      {{1400, 800}, 640, 400, {60, 0, 1280, 800}},    // wider: bars left and right
      {{800, 420}, 1312, 832, {69, 0, 662, 420}},     // shrunk, taller shape kept
      {{1312, 1000}, 1312, 832, {0, 84, 1312, 832}},  // taller: bars above and below
      {{1, 1}, 1312, 832, {0, 0, 1, 1}},              // never less than a pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view.width() << "x" << c.view.height());
    EXPECT_EQ(app_QtPictureRect(c.view, c.width, c.height), c.shown);
  }
}

struct ClickCase {
  QSize viewSize;  // the window is stretched so that the view has this size
  QPointF at;      // in the view, y down
  Qt::MouseButton button;
  Int clickX, clickY;  // -9: no event
  // The expected Index: 1 for the left button, 2 for the right and 4 for the middle, which queues
  // no event.
  Int buttons;
};

TEST_F(QtViewInput, ClicksGiveThePicturePixelUnderTheMouse) {
  // A 64 x 64 view halves coordinates, so (21, 9) becomes (10, 4). In the 96 x 48 view the scale
  // is 1.5 and the picture starts at x = 24, so (50, 47) gives (17.3, 31.3), truncated to (17,
  // 31). At (95, 0), x would be 47, which is clamped to 31.
  const ClickCase cases[] = {
      {{32, 32}, {0.5, 0.5}, Qt::LeftButton, 0, 0, 1},
      {{32, 32}, {10.2, 5.7}, Qt::LeftButton, 10, 5, 1},
      {{32, 32}, {31.9, 31.9}, Qt::RightButton, 31, 31, 2},
      {{64, 64}, {21.0, 9.0}, Qt::LeftButton, 10, 4, 1},
      {{64, 64}, {63.5, 0.2}, Qt::LeftButton, 31, 0, 1},
      // A wide view shows the picture 48 x 48 between bars of 24 columns:
      // a press on a bar counts at the picture's nearest edge.
      {{96, 48}, {50.0, 47.0}, Qt::RightButton, 17, 31, 2},
      {{96, 48}, {10.0, 10.0}, Qt::LeftButton, 0, 6, 1},
      {{96, 48}, {95.0, 0.0}, Qt::LeftButton, 31, 0, 1},
      {{32, 32}, {5, 5}, Qt::MiddleButton, -9, -9, 4},
  };
  QtWindow* w = platform->window(kWindow);
  platform->setVisible(w, true);  // only a window on screen lays out on resizing
  const int border = static_cast<int>(window->BorderWidth);
  ASSERT_EQ(border, window->BorderHeight);
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.viewSize.width() << "x" << c.viewSize.height() << " at "
                                    << c.at.x() << "," << c.at.y());
    // Adds the two borders and the menu bar so that the view itself comes out at viewSize; the
    // ASSERT on the next line confirms this before any click.
    w->resize(c.viewSize.width() + 2 * border, c.viewSize.height() + 2 * border + w->menuBarHeight());
    ASSERT_EQ(view->size(), c.viewSize);
    t_MouseQueue.clear();
    DiagCapture quiet;
    QMouseEvent press(QEvent::MouseButtonPress, c.at, view->mapToGlobal(c.at), c.button, c.button, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    if (c.clickX == -9) {
      EXPECT_EQ(t_MouseQueue.size(), 0u);
      continue;
    }
    t_Event event;
    ASSERT_TRUE(t_MouseQueue.newest(event));
    EXPECT_EQ(event.Kind, 2);
    EXPECT_EQ(event.Window, kWindow);
    EXPECT_EQ(event.ClickX, c.clickX);
    EXPECT_EQ(event.ClickY, c.clickY);
    EXPECT_EQ(event.WindowX, border + c.clickX);
    // Window y counts up from the bottom: with a border of 16 and a picture height of 32, clickY 5
    // gives 16 + 32 - 5 = 43.
    EXPECT_EQ(event.WindowY, border + 32 - c.clickY);
    EXPECT_EQ(event.Index, c.buttons);
    EXPECT_EQ(t_RightButtonDown.load(), c.button == Qt::RightButton);
    EXPECT_EQ(t_LeftButtonDown.load(), c.button == Qt::LeftButton);
    QMouseEvent release(QEvent::MouseButtonRelease, c.at, view->mapToGlobal(c.at), c.button, Qt::NoButton,
                        Qt::NoModifier);
    // The release must clear whichever button flag the press set, or the next case would start
    // with a button held down.
    QCoreApplication::sendEvent(view, &release);
    EXPECT_FALSE(t_LeftButtonDown.load());
    EXPECT_FALSE(t_RightButtonDown.load());
  }
  // Hides the window again so that later tests find it as it was.
  platform->setVisible(w, false);
}

}  // namespace
