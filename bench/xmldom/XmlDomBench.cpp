// Loading and walking a service guide of 1,000 services through the DOM wrappers, beside the
// same work done with raw MSXML calls in the same run: the wrappers' own cost is the ratio.
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "Bench.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"
#include "com/Variant.h"
#include "xmldom/DOMWrappers.h"
#include "xmldom/MsxmlIds.h"

namespace {

// Sets the size of the generated guide. It is not const because main lowers it to 10 under --once,
// which has to happen before GuideText runs.
int g_services = 1000;
// Both walks read these from each service, and RawNames sizes its array from this list. The
// spellings must match GuideText, since XML names are case-sensitive.
const wchar_t* const kAttributes[] = {
    L"NAME",   L"FREQUENCY",        L"SOURCE",           L"UPDATEDIR",
    L"TARGET", L"SOURCE_FG",        L"UPDATEDIR_FG",     L"ACTIVE",
    L"HIDDEN", L"ENABLEBACKGROUND", L"ENABLEFOREGROUND", L"DESCRIPTION"};

// Builds the guide in memory; service 50, for example, gets NAME "Chan50" and FREQUENCY "2" (50 %
// 48). The values contain no characters that XML would need escaped.
std::string GuideText() {
  std::string xml = "<?xml version=\"1.0\"?>\r\n<SERVICEGUIDE VERSION=\"3\">\r\n";
  for (int i = 0; i < g_services; ++i) {
    const std::string n = std::to_string(i);
    xml += "  <SERVICE NAME=\"Chan" + n + "\" FREQUENCY=\"" + std::to_string(i % 48) +
           "\" SOURCE=\"http://updates.example/bg/" + n + "\" UPDATEDIR=\"Chan" + n +
           "\\Updates\" TARGET=\"Components\\Chan" + n +
           "\" SOURCE_FG=\"https://updates.example/fg/" + n + "\" UPDATEDIR_FG=\"Chan" + n +
           "\\Foreground\" ACTIVE=\"TRUE\" HIDDEN=\"FALSE\" ENABLEBACKGROUND=\"TRUE\" "
           "ENABLEFOREGROUND=\"FALSE\" DESCRIPTION=\"Update channel " +
           n + "\"/>\r\n";
  }
  return xml + "</SERVICEGUIDE>\r\n";
}

// Through the wrappers, the way the services collection reads a guide.
size_t WalkWrapped(CXMLDOMDocument& doc) {
  size_t total = 0;
  std::unique_ptr<CDOMNodeList> services(doc.getElementsByTagName(L"SERVICE"));
  if (!services) return 0;
  const unsigned long count = services->get_length();
  for (unsigned long i = 0; i < count; ++i) {
    std::unique_ptr<CDOMNode> node(services->item(static_cast<long>(i)));
    if (!node) continue;
    CDOMElement service;
    service.Attach(*node);
    for (const wchar_t* name : kAttributes) {
      const rlu::Bstr value = rlu::Bstr::Attach(service.getAttribute(name));
      total += value.length();
    }
    // LASTUPDATE is not in the generated guide, so the first walk over a document adds it and
    // later walks overwrite it. It is also not in kAttributes, so repeated walks return the same
    // total.
    service.setAttribute(L"LASTUPDATE", L"2000_01_01_01_01_01");
  }
  return total;
}

// Creates and parses a fresh document on each call, so both costs fall inside the timing. A failed
// load returns 0, which main treats as an error.
size_t LoadAndWalkWrapped(const std::wstring& path) {
  CXMLDOMDocument doc;
  if (!doc.init() || !doc.load(path.c_str())) return 0;
  return WalkWrapped(doc);
}

// The same with MSXML directly, names made once: the floor for the wrappers.
struct RawNames {
  rlu::Bstr service{L"SERVICE"};
  rlu::Bstr lastUpdate{L"LASTUPDATE"};
  rlu::Bstr attributes[std::size(kAttributes)];
  RawNames() {
    for (size_t i = 0; i < std::size(kAttributes); ++i) attributes[i] = rlu::Bstr(kAttributes[i]);
  }
};

size_t WalkRaw(IXMLDOMDocument* doc, const RawNames& names) {
  size_t total = 0;
  rlu::ComPtr<IXMLDOMNodeList> services;
  if (doc->getElementsByTagName(names.service.get(), services.put()) != S_OK) return 0;
  long count = 0;
  services->get_length(&count);
  const rlu::Variant stamp(L"2000_01_01_01_01_01");
  for (long i = 0; i < count; ++i) {
    rlu::ComPtr<IXMLDOMNode> node;
    // Compared with S_OK because MSXML answers S_FALSE with a null node for an index out of range,
    // which FAILED would let through.
    if (services->get_item(i, node.put()) != S_OK) continue;
    rlu::ComPtr<IXMLDOMElement> service;
    if (FAILED(node.as(IID_IXMLDOMElement, service.put_void()))) continue;
    for (const rlu::Bstr& name : names.attributes) {
      rlu::Variant value;
      // A missing attribute yields S_FALSE and a VT_NULL variant, so the type is checked before
      // bstrVal is read.
      if (service->getAttribute(name.get(), value.put()) == S_OK && value.type() == VT_BSTR)
        total += ::SysStringLen(value.value().bstrVal);
    }
    service->setAttribute(names.lastUpdate.get(), stamp.value());
  }
  return total;
}

rlu::ComPtr<IXMLDOMDocument> LoadRaw(const std::wstring& path) {
  rlu::ComPtr<IXMLDOMDocument> doc;
  if (::CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                         doc.put_void()) != S_OK)
    return nullptr;
  // MSXML loads asynchronously by default; without this, load could return before the tree is
  // complete.
  doc->put_async(VARIANT_FALSE);
  const rlu::Variant source(path.c_str());
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // Malformed XML is reported as S_FALSE with loaded false, not as a failure code.
  if (doc->load(source.value(), &loaded) != S_OK || loaded != VARIANT_TRUE) return nullptr;
  return doc;
}

size_t LoadAndWalkRaw(const std::wstring& path, const RawNames& names) {
  const rlu::ComPtr<IXMLDOMDocument> doc = LoadRaw(path);
  return doc ? WalkRaw(doc.get(), names) : 0;
}

// Best times of two pieces of work measured in alternating rounds, so load from the rest of the
// machine falls on both alike.
template <typename Ours, typename Floor>
void Compare(const char* what, Ours&& ours, const char* floorWhat, Floor&& floor,
             const char* goal) {
  double bestOurs = 1e300, bestFloor = 1e300;
  const int rounds = rlu::bench::OnceOnly() ? 1 : 7;
  for (int round = 0; round < rounds; ++round) {
    // One round of at least 50 ms per side, repeated seven times. The two minimums may come from
    // different rounds; bests of 11,500 and 10,000 us give a ratio of 1.15, which meets "<= 1.2".
    bestOurs = std::min(bestOurs, rlu::bench::Measure(ours, 1));
    bestFloor = std::min(bestFloor, rlu::bench::Measure(floor, 1));
  }
  rlu::bench::Report(what, bestOurs, floorWhat, bestFloor, goal);
}

}  // namespace

int main(int argc, char** argv) {
  rlu::bench::ParseArguments(argc, argv);
  if (rlu::bench::OnceOnly()) g_services = 10;
  // Declared before every COM pointer so that it is destroyed after them; the inner block also
  // releases the documents before the file is deleted.
  const rlu::ComApartment apartment;
  if (FAILED(apartment.result())) return 1;
  int exitCode = 0;
  wchar_t folder[MAX_PATH];
  wchar_t file[MAX_PATH];
  // Passing 0 makes GetTempFileNameW create the file as well as name it, so it exists from here
  // on.
  if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"rlg", 0, file)) return 1;
  const std::wstring path = file;
  {
    const std::string text = GuideText();
    FILE* out = _wfopen(path.c_str(), L"wb");
    // A short write counts as failure, leaving both totals at 0.
    const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out) std::fclose(out);

    const RawNames names;
    const size_t wrapped = written ? LoadAndWalkWrapped(path) : 0;
    const size_t raw = written ? LoadAndWalkRaw(path, names) : 0;
    // Equal totals are not enough: if both walks failed they would agree at 0.
    if (wrapped == 0 || wrapped != raw) {
      std::printf("the two walks disagree: %zu attribute characters against %zu\n", wrapped, raw);
      exitCode = 1;
    } else {
      std::printf("guide of %d services, %zu attribute characters read per walk\n", g_services,
                  raw);
      Compare(
          "load + walk, wrappers", [&] { LoadAndWalkWrapped(path); }, "load + walk, raw MSXML",
          [&] { LoadAndWalkRaw(path, names); }, "<= 1.2");

      // Parsed once, outside the timing, so the second comparison covers only the walk.
      CXMLDOMDocument doc;
      const rlu::ComPtr<IXMLDOMDocument> rawDoc = LoadRaw(path);
      if (doc.init() && doc.load(path.c_str()) && rawDoc) {
        Compare(
            "walk only, wrappers", [&] { WalkWrapped(doc); }, "walk only, raw MSXML",
            [&] { WalkRaw(rawDoc.get(), names); }, "<= 1.2");
      }
    }
  }
  ::DeleteFileW(path.c_str());
  // Nonzero when the walks disagree or read nothing; a missed goal is only marked in the printed
  // report.
  return exitCode;
}
