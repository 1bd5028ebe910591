#include "app/qt/qt_keys.h"

#include <algorithm>
#include <cmath>

#include "terminal/window.h"

namespace {

// Where a key's characters come from.
enum class Chars : uint8_t {
  Text,   // what Qt reports
  Fixed,  // the classic platform's character for the key
  None,   // a dead key: no characters
};

struct KeyRow {
  int key;
  Int code;
  Chars chars;
  char32_t fixed;
  Int extra;  // modifier bits the classic platform adds for this key
};

constexpr Int kFn = t_FnBit;
constexpr Int kArrow = t_FnBit | t_NumericPadBit;

// Keys that mean the same on every layout; the first row with the key decides.
constexpr KeyRow kSpecialKeys[] = {
    {Qt::Key_Left, 123, Chars::Fixed, 0xF702, kArrow},
    {Qt::Key_Right, 124, Chars::Fixed, 0xF703, kArrow},
    {Qt::Key_Down, 125, Chars::Fixed, 0xF701, kArrow},
    {Qt::Key_Up, 126, Chars::Fixed, 0xF700, kArrow},
    {Qt::Key_Home, 115, Chars::Fixed, 0xF729, kFn},
    {Qt::Key_End, 119, Chars::Fixed, 0xF72B, kFn},
    {Qt::Key_PageUp, 116, Chars::Fixed, 0xF72C, kFn},
    {Qt::Key_PageDown, 121, Chars::Fixed, 0xF72D, kFn},
    {Qt::Key_Delete, 117, Chars::Fixed, 0xF728, kFn},
    {Qt::Key_Help, 114, Chars::Fixed, 0xF746, kFn},
    // PC keyboards have Insert where the classic keyboard has Help.
    {Qt::Key_Insert, 114, Chars::Fixed, 0xF746, kFn},
    {Qt::Key_Backspace, 51, Chars::Fixed, 0x7F, 0},
    {Qt::Key_Return, 36, Chars::Fixed, 0x0D, 0},
    {Qt::Key_Enter, 76, Chars::Fixed, 0x03, 0},
    {Qt::Key_Escape, 53, Chars::Fixed, 0x1B, 0},
    {Qt::Key_Clear, 71, Chars::Fixed, 0xF739, 0},
    {Qt::Key_Tab, 48, Chars::Fixed, 0x09, 0},
    {Qt::Key_Backtab, 48, Chars::Fixed, 0x19, 0},
    {Qt::Key_Space, 49, Chars::Text, 0, 0},
    // Dead keys report no characters; the German layout's accent key gives
    // the grave accent with Shift, and the tilde needs Option on the classic one.
    {Qt::Key_Dead_Circumflex, 10, Chars::None, 0, 0},
    {Qt::Key_Dead_Acute, 24, Chars::None, 0, 0},
    {Qt::Key_Dead_Grave, 24, Chars::None, 0, t_ShiftBit},
    {Qt::Key_Dead_Diaeresis, 32, Chars::None, 0, 0},
    {Qt::Key_Dead_Tilde, 45, Chars::None, 0, t_OptionBit},
};

// F1 to F20 have classic key codes; F21 to F35 only their characters.
constexpr Int kFunctionKeyCodes[20] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                       103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
constexpr char32_t kFunctionKeyBase = 0xF704;  // F1

// Keys of the numeric keypad (Qt marks them with the keypad modifier).
constexpr KeyRow kKeypadKeys[] = {
    {Qt::Key_0, 82, Chars::Text, 0, 0},        {Qt::Key_1, 83, Chars::Text, 0, 0},
    {Qt::Key_2, 84, Chars::Text, 0, 0},        {Qt::Key_3, 85, Chars::Text, 0, 0},
    {Qt::Key_4, 86, Chars::Text, 0, 0},        {Qt::Key_5, 87, Chars::Text, 0, 0},
    {Qt::Key_6, 88, Chars::Text, 0, 0},        {Qt::Key_7, 89, Chars::Text, 0, 0},
    {Qt::Key_8, 91, Chars::Text, 0, 0},        {Qt::Key_9, 92, Chars::Text, 0, 0},
    {Qt::Key_Period, 65, Chars::Text, 0, 0},   {Qt::Key_Comma, 65, Chars::Text, 0, 0},
    {Qt::Key_Asterisk, 67, Chars::Text, 0, 0}, {Qt::Key_Plus, 69, Chars::Text, 0, 0},
    {Qt::Key_Slash, 75, Chars::Text, 0, 0},    {Qt::Key_Minus, 78, Chars::Text, 0, 0},
    {Qt::Key_Equal, 81, Chars::Text, 0, 0},
};

// Qt names a typing key by the symbol it produced; each symbol of the US
// layout, shifted or not, gives the code of the key that carries it.
struct TypingKey {
  int key;
  Int code;
};
constexpr TypingKey kTypingKeys[] = {
    {Qt::Key_A, 0},           {Qt::Key_S, 1},           {Qt::Key_D, 2},          {Qt::Key_F, 3},
    {Qt::Key_H, 4},           {Qt::Key_G, 5},           {Qt::Key_Z, 6},          {Qt::Key_X, 7},
    {Qt::Key_C, 8},           {Qt::Key_V, 9},           {Qt::Key_B, 11},         {Qt::Key_Q, 12},
    {Qt::Key_W, 13},          {Qt::Key_E, 14},          {Qt::Key_R, 15},         {Qt::Key_Y, 16},
    {Qt::Key_T, 17},          {Qt::Key_1, 18},          {Qt::Key_Exclam, 18},    {Qt::Key_2, 19},
    {Qt::Key_At, 19},         {Qt::Key_3, 20},          {Qt::Key_NumberSign, 20}, {Qt::Key_4, 21},
    {Qt::Key_Dollar, 21},     {Qt::Key_6, 22},          {Qt::Key_AsciiCircum, 22}, {Qt::Key_5, 23},
    {Qt::Key_Percent, 23},    {Qt::Key_Equal, 24},      {Qt::Key_Plus, 24},      {Qt::Key_9, 25},
    {Qt::Key_ParenLeft, 25},  {Qt::Key_7, 26},          {Qt::Key_Ampersand, 26}, {Qt::Key_Minus, 27},
    {Qt::Key_Underscore, 27}, {Qt::Key_8, 28},          {Qt::Key_Asterisk, 28},  {Qt::Key_0, 29},
    {Qt::Key_ParenRight, 29}, {Qt::Key_BracketRight, 30}, {Qt::Key_BraceRight, 30}, {Qt::Key_O, 31},
    {Qt::Key_U, 32},          {Qt::Key_BracketLeft, 33}, {Qt::Key_BraceLeft, 33}, {Qt::Key_I, 34},
    {Qt::Key_P, 35},          {Qt::Key_L, 37},          {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
    {Qt::Key_QuoteDbl, 39},   {Qt::Key_K, 40},          {Qt::Key_Semicolon, 41}, {Qt::Key_Colon, 41},
    {Qt::Key_Backslash, 42},  {Qt::Key_Bar, 42},        {Qt::Key_Comma, 43},     {Qt::Key_Less, 43},
    {Qt::Key_Slash, 44},      {Qt::Key_Question, 44},   {Qt::Key_N, 45},         {Qt::Key_M, 46},
    {Qt::Key_Period, 47},     {Qt::Key_Greater, 47},    {Qt::Key_QuoteLeft, 50}, {Qt::Key_AsciiTilde, 50},
};

struct ModifierKey {
  int key;
  Int bit;
};
constexpr ModifierKey kModifierKeys[] = {
    {Qt::Key_Shift, t_ShiftBit},
#ifdef Q_OS_MACOS
    // Qt on macOS reports Command as Control and Control as Meta.
    {Qt::Key_Control, t_CommandBit},
    {Qt::Key_Meta, t_ControlBit},
#else
    {Qt::Key_Control, t_ControlBit},
    {Qt::Key_Meta, t_CommandBit},
#endif
    {Qt::Key_Alt, t_OptionBit},
    {Qt::Key_AltGr, 0},
    {Qt::Key_CapsLock, 0},
    {Qt::Key_NumLock, 0},
    {Qt::Key_ScrollLock, 0},
    {Qt::Key_Super_L, 0},
    {Qt::Key_Super_R, 0},
    {Qt::Key_Hyper_L, 0},
    {Qt::Key_Hyper_R, 0},
};

template <class Row, size_t N>
const Row* find(const Row (&rows)[N], int key) {
  const auto it = std::find_if(std::begin(rows), std::end(rows), [key](const Row& row) { return row.key == key; });
  return it == std::end(rows) ? nullptr : it;
}

std::string utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

}  // namespace

Int app_QtModifierWord(Qt::KeyboardModifiers modifiers) {
  Int word = 0;
  if (modifiers & Qt::ShiftModifier) word |= t_ShiftBit;
#ifdef Q_OS_MACOS
  if (modifiers & Qt::ControlModifier) word |= t_CommandBit;
  if (modifiers & Qt::MetaModifier) word |= t_ControlBit;
#else
  if (modifiers & Qt::ControlModifier) word |= t_ControlBit;
  if (modifiers & Qt::MetaModifier) word |= t_CommandBit;
#endif
  if (modifiers & Qt::AltModifier) word |= t_OptionBit;
  if (modifiers & Qt::KeypadModifier) word |= t_NumericPadBit;
  return word;
}

bool app_QtIsModifierKey(int key) { return find(kModifierKeys, key) != nullptr; }

Int app_QtModifierKeyBit(int key) {
  const ModifierKey* row = find(kModifierKeys, key);
  return row ? row->bit : 0;
}

std::optional<t_KeyDescription> app_QtKeyDescription(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
  t_KeyDescription description;
  description.Modifiers = app_QtModifierWord(modifiers);
  const KeyRow* row = find(kSpecialKeys, key);
  if (!row && (modifiers & Qt::KeypadModifier)) row = find(kKeypadKeys, key);
  if (row) {
    description.KeyCode = row->code;
    description.Modifiers |= row->extra;
    if (row->chars == Chars::None) return description;
    description.Characters = row->chars == Chars::Fixed ? utf8(row->fixed) : text.toStdString();
  } else if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
    const int n = key - Qt::Key_F1;
    description.KeyCode = n < 20 ? kFunctionKeyCodes[n] : -1;
    description.Modifiers |= kFn;
    description.Characters = utf8(kFunctionKeyBase + static_cast<char32_t>(n));
  } else {
    const TypingKey* typing = find(kTypingKeys, key);
    description.KeyCode = typing ? typing->code : -1;
    description.Characters = text.toStdString();
  }
  // Media keys and the like type nothing; an empty text would read as a dead key.
  if (description.Characters.empty()) return std::nullopt;
  return description;
}

QRectF app_QtPictureRect(QSize viewSize, Int width, Int height) {
  const double viewWidth = std::max(1, viewSize.width()), viewHeight = std::max(1, viewSize.height());
  if (width <= 0 || height <= 0) return {0, 0, viewWidth, viewHeight};
  const double scale = std::min(viewWidth / static_cast<double>(width), viewHeight / static_cast<double>(height));
  // Whole pixels: a picture edge between two pixels would blur one column.
  const double shownWidth = std::max(1.0, std::round(static_cast<double>(width) * scale));
  const double shownHeight = std::max(1.0, std::round(static_cast<double>(height) * scale));
  return {std::floor((viewWidth - shownWidth) / 2), std::floor((viewHeight - shownHeight) / 2), shownWidth,
          shownHeight};
}

t_MouseDescription app_QtMouseDescription(uint8_t window, QPointF position, QSize viewSize,
                                          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  t_MouseDescription mouse;
  struct ButtonBit {
    Qt::MouseButton button;
    Int bit;
  };
  static constexpr ButtonBit kButtons[] = {{Qt::LeftButton, 1},
                                           {Qt::RightButton, 2},
                                           {Qt::MiddleButton, 4},
                                           {Qt::BackButton, 8},
                                           {Qt::ForwardButton, 16}};
  for (const auto& b : kButtons)
    if (buttons & b.button) mouse.Buttons |= b.bit;
  mouse.Modifiers = app_QtModifierWord(modifiers);

  const double viewHeight = std::max(1, viewSize.height());
  if (t_MemoryInitDone.load() && t_IsGraphicWindow(window) && t_Windows[window].Initialized) {
    const t_Window& w = t_Windows[window];
    const Int width = w.Width, height = w.Height;
    if (width > 0 && height > 0) {
      // The picture pixel under the mouse, wherever the view has scaled it to.
      const QRectF shown = app_QtPictureRect(viewSize, width, height);
      const auto pixel = [](double at, double from, double extent, Int pixels) {
        return std::clamp(static_cast<Int>(std::floor((at - from) * static_cast<double>(pixels) / extent)), Int{0},
                          pixels - 1);
      };
      const Int px = pixel(position.x(), shown.x(), shown.width(), width);
      const Int py = pixel(position.y(), shown.y(), shown.height(), height);
      mouse.X = static_cast<double>(w.BorderWidth + px);
      mouse.Y = static_cast<double>(w.BorderHeight + height - py);
      return mouse;
    }
  }
  mouse.X = position.x();
  mouse.Y = viewHeight - position.y();
  return mouse;
}
