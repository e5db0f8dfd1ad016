#include "canonical_json.h"

#include <set>
#include <vector>

namespace tess::tuf {

namespace {

// Reads a text only for what the parser would let pass silently: a member
// name given twice in one object (the parser keeps the last) and nesting
// deeper than kMaxJsonDepth. A stack of the names seen in each open object;
// building no document, it costs about as much as a plain parse. (The
// parser's own callback would do the same, but re-scans the enclosing object
// after every member, which grows with the square of a large targets list.)
class NameCheck {
 public:
  using Json = nlohmann::json;

  const std::string& fault() const { return fault_; }

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number_integer(Json::number_integer_t) { return Value(); }
  bool number_unsigned(Json::number_unsigned_t) { return Value(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return Value(); }
  bool string(Json::string_t&) { return Value(); }
  bool binary(Json::binary_t&) { return Value(); }
  bool start_object(std::size_t) {
    if (!Within(open_)) return false;
    ++open_;
    objects_.emplace_back(open_);
    return true;
  }
  bool key(Json::string_t& name) {
    if (!Within(open_)) return false;
    if (!objects_.empty() && objects_.back().level == open_ && !objects_.back().names.insert(name).second) {
      fault_ = "names the member \"" + name + "\" twice in one object";
      return false;
    }
    return true;
  }
  bool end_object() {
    if (!objects_.empty()) objects_.pop_back();
    --open_;
    return true;
  }
  bool start_array(std::size_t) {
    if (!Within(open_)) return false;
    ++open_;
    return true;
  }
  bool end_array() {
    --open_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct OpenObject {
    explicit OpenObject(int at) : level(at) {}
    int level;
    std::set<std::string> names;
  };

  bool Value() { return Within(open_); }
  // Containers open around the current event: as deep as the document goes.
  bool Within(int depth) {
    if (depth <= kMaxJsonDepth) return true;
    fault_ = "is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }

  int open_ = 0;
  std::vector<OpenObject> objects_;
  std::string fault_;
};

}  // namespace

bool ReadJson(std::string_view text, nlohmann::json& value, std::string& reason) {
  NameCheck check;
  nlohmann::json parsed;
  try {
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &check, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false)) {
      reason = check.fault().empty() ? "is not valid JSON" : check.fault();
      return false;
    }
    parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                                   /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception&) {
    reason = "is not valid JSON";
    return false;
  }
  value = std::move(parsed);
  return true;
}

namespace {

void AppendString(const std::string& text, std::string& out) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

bool Append(const nlohmann::json& value, int depth, std::string& out, std::string& reason) {
  if (depth > kMaxJsonDepth) {
    reason = "is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      out += "null";
      return true;
    case Type::boolean:
      out += value.get<bool>() ? "true" : "false";
      return true;
    case Type::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      return true;
    case Type::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      return true;
    case Type::string:
      AppendString(value.get_ref<const std::string&>(), out);
      return true;
    case Type::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        if (!Append(item, depth + 1, out, reason)) return false;
      }
      out += ']';
      return true;
    }
    case Type::object: {
      // The object's members are kept ordered by their names' bytes.
      out += '{';
      bool first = true;
      for (const auto& [name, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        AppendString(name, out);
        out += ':';
        if (!Append(item, depth + 1, out, reason)) return false;
      }
      out += '}';
      return true;
    }
    case Type::number_float:
      reason = "holds a number that is not an integer";
      return false;
    default:
      reason = "holds a value that JSON cannot carry";
      return false;
  }
}

}  // namespace

bool CanonicalJson(const nlohmann::json& value, std::string& out, std::string& reason) {
  std::string text;
  if (!Append(value, 0, text, reason)) return false;
  out = std::move(text);
  return true;
}

}  // namespace tess::tuf
