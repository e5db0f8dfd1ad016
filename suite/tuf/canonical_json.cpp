#include "canonical_json.h"

#include <set>
#include <vector>

namespace tess::tuf {

bool ReadJson(std::string_view text, nlohmann::json& value, std::string& reason) {
  // The parser tells each member name as it comes; a stack of the names seen
  // in each open object finds a name given twice (the parser itself would
  // keep the last one silently).
  std::vector<std::set<std::string>> open_objects;
  std::string fault;
  auto watch = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (!fault.empty()) return false;
    if (depth > kMaxJsonDepth) {
      fault = "is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    switch (event) {
      case Event::object_start:
        open_objects.emplace_back();
        break;
      case Event::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Event::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) {
          fault = "names the member \"" + parsed.get<std::string>() + "\" twice in one object";
          return false;
        }
        break;
      default:
        break;
    }
    return true;
  };
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/true,
                                   /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception&) {
    reason = "is not valid JSON";
    return false;
  }
  if (!fault.empty()) {
    reason = fault;
    return false;
  }
  if (parsed.is_discarded()) {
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
