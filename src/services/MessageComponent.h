// The product's message component as the service manager and the services collection reach it:
// an in-process COM component with a main interface, a collection of entries and an entry
// interface. Only the calls below are ever made; every step answers an HRESULT and hands what it
// made over to the caller, so a failing step leaves nothing behind.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace rlu {

// One entry, reached through the component's entry interface.
class MessageEntry {
 public:
  virtual ~MessageEntry() = default;
  // The entry interface's 12th method.
  virtual HRESULT GetCode(long* value) = 0;
  // The entry interface's 16th method.
  virtual HRESULT GetHiddenCode(long* value) = 0;
};

// The collection object the main interface hands out.
class MessageList {
 public:
  virtual ~MessageList() = default;
  // The collection's 1st method, then the entry asked for its entry interface; the answer is
  // S_OK only when both succeeded.
  virtual HRESULT GetEntry(long index, std::unique_ptr<MessageEntry>* entry) = 0;
};

// One instance of the component, through its main interface.
class MessageInstance {
 public:
  virtual ~MessageInstance() = default;
  // The main interface's 4th method.
  virtual HRESULT Initialize(std::uint32_t version, BSTR flavor, BSTR appPath) = 0;
  // Its 2nd method.
  virtual HRESULT GetMessages(std::unique_ptr<MessageList>* list) = 0;
  // Its 3rd method, then the object asked for the entry interface.
  virtual HRESULT GetCurrentEntry(std::unique_ptr<MessageEntry>* entry) = 0;
};

class MessageComponent {
 public:
  virtual ~MessageComponent() = default;
  // Creates a new instance in process, asking for the main interface.
  virtual HRESULT Create(std::unique_ptr<MessageInstance>* instance) = 0;
};

// The one way every caller starts on the component: a new instance created in process and
// initialised for the product (the main interface's 4th method). Null when either step fails.
std::unique_ptr<MessageInstance> OpenMessageInstance(MessageComponent& component,
                                                     std::uint32_t version, BSTR flavor,
                                                     BSTR appPath);

// The production binding: the component's class created in process by its fixed CLSID
// (MessageComponentInterfaces.h). Shared by the whole process. Where the class is not
// registered, creation fails and every caller reads "no entry".
MessageComponent& ProductionMessageComponent();

}  // namespace rlu
