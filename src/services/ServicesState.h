// What a services collection holds: the services document with its list of SERVICE elements, the
// probe URLs found in it, and the version, flavor and paths it was initialised with. The
// collection and the service guide loader share it.
#pragma once

#include <cstdint>
#include <memory>

#include "channelstore/ChannelStore.h"
#include "com/Bstr.h"
#include "paths/PathText.h"
#include "paths/VerFlavorPaths.h"
#include "services/ServiceNameIndex.h"
#include "xmldom/CDOMNodeList.h"
#include "xmldom/CXMLDOMDocument.h"

namespace rlu {

struct ServicesState {
  explicit ServicesState(ChannelStore& store) noexcept : m_paths(store) {}
  ServicesState(const ServicesState&) = delete;
  ServicesState& operator=(const ServicesState&) = delete;

  // The list and the document are present together or not at all.
  bool Loaded() const noexcept { return m_serviceList != nullptr; }
  void DropDocument() noexcept {
    m_nameIndex.Clear();
    m_serviceList.reset();
    m_servicesDocument.reset();
  }
  void DropProbeUrls() noexcept {
    m_httpProbeUrl.reset();
    m_httpsProbeUrl.reset();
  }

  // Every SERVICE element of the document, in document order.
  std::unique_ptr<CDOMNodeList> m_serviceList;
  std::unique_ptr<CXMLDOMDocument> m_servicesDocument;
  // The services of the list by name, built when the load got through.
  ServiceNameIndex m_nameIndex;
  Bstr m_httpProbeUrl;
  Bstr m_httpsProbeUrl;
  VerFlavorPaths m_paths;
  std::uint32_t m_version = 0;
  char m_flavor[kPathBufferSize] = {};
  char m_appPath[kPathBufferSize] = {};
  // The file argument of every channel-store call the collection makes.
  char m_channelFile[kPathBufferSize] = {};
};

}  // namespace rlu
