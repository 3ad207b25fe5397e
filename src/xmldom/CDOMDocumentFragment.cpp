/*
 * Adds only construction and destruction; the operations come from CDOMNode.
 */
#include "xmldom/CDOMDocumentFragment.h"

CDOMDocumentFragment::CDOMDocumentFragment() noexcept = default;

CDOMDocumentFragment::~CDOMDocumentFragment() = default;
