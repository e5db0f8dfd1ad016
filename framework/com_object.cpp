/*
 * Drops one reference and deletes the object when none are left.
 */
#include "com_object.h"

namespace tess {

ULONG ComObjectBase::ReleaseObject() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

}  // namespace tess
