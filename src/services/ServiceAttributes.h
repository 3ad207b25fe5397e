// The attributes of a SERVICE element in the services document, and the few reads every user of
// that element makes the same way.
#pragma once

#include <windows.h>

#include <memory>
#include <string_view>

#include "com/Bstr.h"
#include "xmldom/CDOMElement.h"
#include "xmldom/CDOMNodeList.h"

namespace rlu::service {

inline constexpr wchar_t kServiceTag[] = L"SERVICE";

// Shown by CService; the loader writes them from the channel store.
inline constexpr wchar_t kName[] = L"NAME";
inline constexpr wchar_t kForegroundEnabled[] = L"FOREGROUNDENABLED";
inline constexpr wchar_t kBackgroundEnabled[] = L"BACKGROUNDENABLED";
inline constexpr wchar_t kLastUpdate[] = L"LASTUPDATE";
inline constexpr wchar_t kActive[] = L"ACTIVE";
inline constexpr wchar_t kHidden[] = L"HIDDEN";
inline constexpr wchar_t kHtmlDescriptionFile[] = L"HTMLDESCRIPTIONFILE";
// Its kinds are the channel file's (channelstore/ChannelFileLayout.h).
inline constexpr wchar_t kHtmlPath[] = L"HTMLPATH";
inline constexpr wchar_t kAlwaysUpdate[] = L"ALWAYSUPDATE";
inline constexpr wchar_t kDisplayName[] = L"DISPLAYNAME";
inline constexpr wchar_t kDescription[] = L"DESCRIPTION";
inline constexpr wchar_t kMessage[] = L"MESSAGE";

// Read from the guide only.
inline constexpr wchar_t kFrequency[] = L"FREQUENCY";
inline constexpr wchar_t kSource[] = L"SOURCE";
inline constexpr wchar_t kUpdateDir[] = L"UPDATEDIR";
inline constexpr wchar_t kTarget[] = L"TARGET";
inline constexpr wchar_t kSourceForeground[] = L"SOURCE_FG";
inline constexpr wchar_t kUpdateDirForeground[] = L"UPDATEDIR_FG";
inline constexpr wchar_t kEnableBackground[] = L"ENABLEBACKGROUND";
inline constexpr wchar_t kEnableForeground[] = L"ENABLEFOREGROUND";
inline constexpr wchar_t kHotInstall[] = L"HOTINSTALL";
inline constexpr wchar_t kUploadObject[] = L"UPLOADOBJ";

// The values of the boolean attributes.
inline constexpr wchar_t kTrue[] = L"TRUE";
inline constexpr wchar_t kFalse[] = L"FALSE";

// The whole BSTR, embedded NULs included; a null BSTR is the empty text, as everywhere in COM.
inline std::wstring_view View(BSTR text) noexcept {
  return text ? std::wstring_view(text, ::SysStringLen(text)) : std::wstring_view();
}
// Equal texts without regard to case (ordinal, so no locale makes two names one).
bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view other) noexcept;
// True exactly for "TRUE" in any case; a null (missing) or any other text is false.
bool IsTrueText(BSTR text) noexcept;

// The attribute's value (null when the element has none).
Bstr Attribute(CDOMElement& element, const wchar_t* name);
// The element at `index` of the service list, or null when there is none.
std::unique_ptr<CDOMElement> ElementAt(CDOMNodeList& list, long index);

}  // namespace rlu::service
