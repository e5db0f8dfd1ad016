/*
 * Decides whether a page may script a class and initialise it from its params. The registry is
 * checked first: both category keys under the class must exist. Otherwise the object's
 * IObjectSafety must accept the untrusted-caller option on IDispatch and the untrusted-data option
 * on IPersistPropertyBag. SafetyName turns the result into the text used in messages.
 */
#include "safety_check.h"

#include <objsafe.h>
#include <ocidl.h>

#include <string>

#include "scoped_handle.h"

namespace tess_pagehost {

namespace {

constexpr char kSafeForScripting[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
constexpr char kSafeForInitializing[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

std::string ClsidText(REFCLSID clsid) {
  wchar_t* text = nullptr;
  // The braced GUID text is narrowed one char at a time, which keeps ASCII text intact. On failure
  // the empty text skips the registry check, and the object is asked instead.
  if (FAILED(StringFromCLSID(clsid, &text)) || !text) return std::string();
  std::string out;
  for (const wchar_t* c = text; *c; ++c) out.push_back(static_cast<char>(*c));
  CoTaskMemFree(text);
  return out;
}

// HKEY_CLASSES_ROOT\CLSID\{clsid}\Implemented Categories\{category}, as the
// categories manager records a class's membership.
bool ImplementsCategory(const std::string& clsid, const char* category) {
  const std::string key = "CLSID\\" + clsid + "\\Implemented Categories\\" + category;
  tess::ScopedRegKey opened;
  // Only whether the key opens matters; its values are never read.
  return RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, opened.receive()) == ERROR_SUCCESS;
}

}  // namespace

Safety CheckSafety(REFCLSID clsid, IUnknown* object) {
  const std::string class_text = ClsidText(clsid);
  if (!class_text.empty() && ImplementsCategory(class_text, kSafeForScripting) &&
      ImplementsCategory(class_text, kSafeForInitializing))
    return Safety::kCategories;

  tess::ComPtr<IObjectSafety> safety;
  if (FAILED(object->QueryInterface(IID_IObjectSafety, safety.receive_void())) || !safety) return Safety::kUnsafe;
  // Only S_OK counts as agreement, so S_FALSE is a refusal. A refusal on IDispatch returns before
  // IPersistPropertyBag is asked.
  if (safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                        INTERFACESAFE_FOR_UNTRUSTED_CALLER) != S_OK)
    return Safety::kUnsafe;
  if (safety->SetInterfaceSafetyOptions(IID_IPersistPropertyBag, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                        INTERFACESAFE_FOR_UNTRUSTED_DATA) != S_OK)
    return Safety::kUnsafe;
  return Safety::kObjectSafety;
}

const char* SafetyName(Safety safety) {
  switch (safety) {
    case Safety::kCategories: return "component categories";
    case Safety::kObjectSafety: return "IObjectSafety";
    case Safety::kUnsafe: return "not safe";
  }
  // Reached only by a value outside the enum, such as one cast from an int.
  return "?";
}

}  // namespace tess_pagehost
