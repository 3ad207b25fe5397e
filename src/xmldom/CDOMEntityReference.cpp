/*
 * Defines only construction and destruction; the node operations come from CDOMNode.
 */
#include "xmldom/CDOMEntityReference.h"

CDOMEntityReference::CDOMEntityReference() noexcept = default;

CDOMEntityReference::~CDOMEntityReference() = default;
