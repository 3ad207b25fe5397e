/*
 * Adds only construction and destruction; the text operations come from CDOMCharacterData.
 */
#include "xmldom/CDOMComment.h"

CDOMComment::CDOMComment() noexcept = default;

CDOMComment::~CDOMComment() = default;
