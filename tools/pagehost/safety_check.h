// Whether a page may script a control and initialise it from its parameters,
// asked as a browser asks: first the class's component categories in the
// registry ("safe for scripting" and "safe for initialising" both
// implemented), else the object's IObjectSafety, told to be safe for
// untrusted callers on IDispatch and for untrusted data on
// IPersistPropertyBag (both must succeed).
#pragma once
#include <windows.h>
#include <unknwn.h>

namespace tess_pagehost {

enum class Safety {
  kCategories,    // the registry declares the class safe for both
  kObjectSafety,  // the object agreed to both options
  kUnsafe,        // neither: a browser refuses the control
};

Safety CheckSafety(REFCLSID clsid, IUnknown* object);

const char* SafetyName(Safety safety);

}  // namespace tess_pagehost
