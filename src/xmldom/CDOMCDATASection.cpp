/*
 * Adds only construction and destruction; the text operations come from CDOMText.
 */
#include "xmldom/CDOMCDATASection.h"

CDOMCDATASection::CDOMCDATASection() noexcept = default;

CDOMCDATASection::~CDOMCDATASection() = default;
