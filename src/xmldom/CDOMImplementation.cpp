/*
 * Forwards a feature query to the MSXML object held by the base class.
 */
#include "xmldom/CDOMImplementation.h"

#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMImplementation::CDOMImplementation() noexcept = default;

CDOMImplementation::~CDOMImplementation() = default;

bool CDOMImplementation::hasFeature(const wchar_t* feature, const wchar_t* version) {
  // A failed call or an empty wrapper gives false, the same answer as an unsupported feature.
  return Flag(Unknown(), &IXMLDOMImplementation::hasFeature, feature, version);
}
