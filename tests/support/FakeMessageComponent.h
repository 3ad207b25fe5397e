// A message component whose collection holds a given number of entries, the first of which, and
// the current entry, answer given codes. It counts what it made and what is still alive (so a
// test sees every object released) and remembers how it was last initialised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/MessageComponent.h"

namespace rlu::test {

class FakeMessageComponent final : public MessageComponent {
 public:
  bool creatable = true;
  long entries = 1;
  long firstCode = 0;          // the entry at index 0, its 12th method
  long currentCode = 0;        // the current entry, its 12th method
  long currentHiddenCode = 0;  // the current entry, its 16th method
  int created = 0;
  int alive = 0;
  std::uint32_t version = 0;
  std::wstring flavor = L"(never)";
  std::wstring appPath = L"(never)";

  HRESULT Create(std::unique_ptr<MessageInstance>* instance) override {
    if (!creatable) return REGDB_E_CLASSNOTREG;
    ++created;
    *instance = std::make_unique<Instance>(*this);
    return S_OK;
  }

 private:
  // Each object counts itself alive from construction to destruction.
  struct Counted {
    explicit Counted(FakeMessageComponent& owner) : owner(owner) { ++owner.alive; }
    ~Counted() { --owner.alive; }
    FakeMessageComponent& owner;
  };
  struct Entry final : MessageEntry, Counted {
    Entry(FakeMessageComponent& owner, long code, long hidden)
        : Counted(owner), code(code), hidden(hidden) {}
    HRESULT GetCode(long* value) override {
      *value = code;
      return S_OK;
    }
    HRESULT GetHiddenCode(long* value) override {
      *value = hidden;
      return S_OK;
    }
    long code;
    long hidden;
  };
  struct List final : MessageList, Counted {
    using Counted::Counted;
    HRESULT GetEntry(long index, std::unique_ptr<MessageEntry>* entry) override {
      if (index < 0 || index >= owner.entries) return E_INVALIDARG;
      *entry = std::make_unique<Entry>(owner, index == 0 ? owner.firstCode : 0, 0);
      return S_OK;
    }
  };
  struct Instance final : MessageInstance, Counted {
    using Counted::Counted;
    HRESULT Initialize(std::uint32_t version, BSTR flavor, BSTR appPath) override {
      owner.version = version;
      owner.flavor = flavor ? flavor : L"(null)";
      owner.appPath = appPath ? appPath : L"(null)";
      return S_OK;
    }
    HRESULT GetMessages(std::unique_ptr<MessageList>* list) override {
      *list = std::make_unique<List>(owner);
      return S_OK;
    }
    HRESULT GetCurrentEntry(std::unique_ptr<MessageEntry>* entry) override {
      *entry = std::make_unique<Entry>(owner, owner.currentCode, owner.currentHiddenCode);
      return S_OK;
    }
  };
};

}  // namespace rlu::test
