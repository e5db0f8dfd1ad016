/*
 * Reads a dialog resource in the extended template layout through a bounds-checked cursor: first
 * the header, then the optional font block, then each item on a 4-byte boundary. Any overrun makes
 * the cursor fail and stay failed, so the parser reads on without checks and tests ok once at the
 * end.
 */
#include "dialog_template_reader.h"

#include <cstring>

namespace engine_test {

namespace {

// A cursor over the template's bytes; every read fails once past the end.
class Cursor {
 public:
  Cursor(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  WORD Word() { return Take<WORD>(); }
  DWORD Dword() { return Take<DWORD>(); }
  short Short() { return Take<short>(); }
  BYTE Byte() { return Take<BYTE>(); }
  // Rounds the offset up to a multiple of n without a bounds check, and a later read catches any
  // overrun; offset 30 with n 4 becomes 32.
  void AlignTo(size_t n) { at_ = (at_ + n - 1) / n * n; }
  void Skip(size_t n) {
    // The offset still moves, and ok stays false from here on.
    if (at_ + n > size_) ok_ = false;
    at_ += n;
  }
  // A zero-terminated UTF-16 text, as ANSI.
  std::string Text() {
    std::wstring wide;
    // Stops at the terminator or at the first failed read, so a text cut off by the end keeps the
    // characters read so far.
    for (WORD c = Word(); ok_ && c != 0; c = Word()) wide += static_cast<wchar_t>(c);
    if (wide.empty()) return std::string();
    // The first call only measures the ANSI length; the second converts into a buffer of that
    // size.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &out[0], bytes, nullptr, nullptr);
    return out;
  }
  // A text or an ordinal (0xFFFF and a number, given back as "#number").
  std::string TextOrOrdinal() {
    // Peeks at the two bytes without consuming them, so an ordinary text is left for Text to read.
    if (at_ + 2 <= size_ && data_[at_] == 0xFF && data_[at_ + 1] == 0xFF) {
      Word();
      return "#" + std::to_string(Word());
    }
    return Text();
  }

 private:
  template <typename T>
  T Take() {
    T value = T();
    if (!ok_ || at_ + sizeof(T) > size_) {
      ok_ = false;
      return value;
    }
    memcpy(&value, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  const BYTE* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

std::string PredefinedClass(const std::string& name) {
  // Ordinals 128 to 133 become the predefined class names; any other name or ordinal passes
  // through unchanged.
  if (name == "#128") return "Button";
  if (name == "#129") return "Edit";
  if (name == "#130") return "Static";
  if (name == "#131") return "ListBox";
  if (name == "#132") return "ScrollBar";
  if (name == "#133") return "ComboBox";
  return name;
}

}  // namespace

bool ReadDialogTemplate(HMODULE module, int id, DialogTemplate* out) {
  const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  if (!found) return false;
  const HGLOBAL loaded = LoadResource(module, found);
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data) return false;
  Cursor in(data, SizeofResource(module, found));
  DialogTemplate t;
  const WORD version = in.Word();
  const WORD signature = in.Word();
  // Only version 1 with signature 0xFFFF is accepted.
  t.extended = version == 1 && signature == 0xFFFF;
  if (!t.extended) return false;
  in.Dword();  // help id
  t.exStyle = in.Dword();
  t.style = in.Dword();
  const WORD count = in.Word();
  t.x = in.Short();
  t.y = in.Short();
  t.cx = in.Short();
  t.cy = in.Short();
  in.TextOrOrdinal();  // menu
  in.TextOrOrdinal();  // window class
  t.caption = in.Text();
  // The font block is present only when one of these style bits is set.
  if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
    t.pointSize = in.Word();
    in.Word();  // weight
    in.Byte();  // italic
    in.Byte();  // character set
    t.typeface = in.Text();
  }
  for (WORD i = 0; i < count && in.ok(); ++i) {
    in.AlignTo(4);
    TemplateItem item;
    in.Dword();  // help id
    item.exStyle = in.Dword();
    item.style = in.Dword();
    item.x = in.Short();
    item.y = in.Short();
    item.cx = in.Short();
    item.cy = in.Short();
    // An id of 0xFFFFFFFF becomes -1.
    item.id = static_cast<int>(in.Dword());
    item.className = PredefinedClass(in.TextOrOrdinal());
    item.text = in.TextOrOrdinal();
    // The creation data is a word-sized length followed by that many bytes.
    in.Skip(in.Word());  // creation data
    t.items.push_back(item);
  }
  // A truncated template fails here and leaves out untouched.
  if (!in.ok()) return false;
  *out = t;
  return true;
}

}  // namespace engine_test
