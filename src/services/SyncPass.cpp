#include "services/SyncPass.h"

#include <algorithm>
#include <memory>

#include "channelstore/ChannelFileLayout.h"
#include "channelstore/ChannelStoreTransaction.h"
#include "channelstore/ForwardingChannelStore.h"
#include "channelstore/RLUChannelExports.h"
#include "channelstore/StoreResult.h"
#include "com/AnsiText.h"
#include "services/ServiceAttributes.h"
#include "services/ServiceSync.h"

namespace rlu {
namespace {

// Thrown by the read-first view at the first write, before anything is written.
struct WriteNeeded {};

// The store as the pass uses it: reads go through; writes go through only once the pass holds
// the file, and before that the first one stops the channel so that it runs again under the
// lock.
class ReadFirstStore final : public ForwardingChannelStore {
 public:
  explicit ReadFirstStore(ChannelStore& store) noexcept : ForwardingChannelStore(store) {}

  void LetWritesThrough(bool writing) noexcept { writing_ = writing; }
  // Writes let through so far.
  unsigned long long Written() const noexcept { return written_; }

  int writeString(const char* section, const char* key, const char* value,
                  const char* file) override {
    StopUnlessWriting();
    return ForwardingChannelStore::writeString(section, key, value, file);
  }
  int setInfo(const char* file, int number, const char* value) override {
    StopUnlessWriting();
    return ForwardingChannelStore::setInfo(file, number, value);
  }
  int setChannelAttribute(const char* file, const char* channel, int number,
                          const char* value) override {
    StopUnlessWriting();
    return ForwardingChannelStore::setChannelAttribute(file, channel, number, value);
  }
  // The pass's transactions are its own business, never a channel's.
  int beginUpdate(const char*) override { return kNoTransactions; }
  int endUpdate(const char*, int) override { return kNoTransactions; }

 private:
  void StopUnlessWriting() {
    if (!writing_) throw WriteNeeded{};
    ++written_;
  }

  bool writing_ = false;
  unsigned long long written_ = 0;
};

// The result of a guide channel named like one of the channel file's own sections: a failed
// channel, for which nothing is written. Its settings would land in that section, and
// "BackgroundEnabled" of "ChannelInfo" is the product-wide setting.
constexpr long kReservedChannelName = ERROR_INVALID_NAME;

bool IsStoreSectionName(CDOMElement& element) {
  const Bstr name = service::Attribute(element, service::kName);
  if (name.null()) return false;
  for (const char* section :
       {channel_file::kChannelInfoSection, channel_file::kChannelListSection}) {
    if (_wcsicmp(name.get(), WideFromAnsi(section).c_str()) == 0) return true;
  }
  return false;
}

// A begin that waited out the store's own wait (many clients making one file at once, each in
// parts) is tried again this many times in all before the pass gives up: the pass holds nothing
// meanwhile, and it runs the channel again under the lock anyway.
constexpr int kBeginAttempts = 3;

// A part is committed once it is this share of the store's limit old: the channel in hand when
// it gets there, and the end, which writes the whole file, have the rest.
constexpr unsigned kPartShareOfLimit = 4;

}  // namespace

long RunSyncPass(ServicesState& state, const ServicesDependencies& dependencies,
                 const std::string& hostingProvider) {
  ChannelStore& store = dependencies.channelStore;
  TransactionClock& clock = dependencies.clock;
  ReadFirstStore view(store);
  const ServicesDependencies viewed{
      .channelStore = view, .messageComponent = dependencies.messageComponent, .clock = clock};
  ServiceSync sync(state, viewed, hostingProvider);
  ChannelStoreTransaction part(store, state.m_channelFile, ChannelStoreTransaction::Deferred{});
  const unsigned long long partLength =
      std::max(1u, store.transactionLimitMs() / kPartShareOfLimit);
  unsigned long long partBegun = 0;
  unsigned long long writtenBeforePart = 0;
  // Ends the part in hand: written when it wrote anything, else given up, which costs the store
  // no rewrite of the file. 0, or the store's answer to the end.
  const auto endPart = [&]() -> int {
    view.LetWritesThrough(false);
    if (view.Written() != writtenBeforePart) return part.commit();
    part.abort();
    return 0;
  };

  long result = 0;
  const unsigned long count = state.m_serviceList->get_length();
  for (unsigned long index = 0; index < count; ++index) {
    const std::unique_ptr<CDOMElement> element =
        service::ElementAt(*state.m_serviceList, static_cast<long>(index));
    if (!element) continue;
    if (IsStoreSectionName(*element)) {
      result = kReservedChannelName;
      continue;
    }
    try {
      result = sync.Run(*element);
    } catch (const WriteNeeded&) {
      int begun = part.begin();
      for (int attempt = 1; begun == kChannelBusy && attempt < kBeginAttempts; ++attempt) {
        begun = part.begin();
      }
      // A store without transactions takes every write by itself, from here to the end.
      if (begun != 0 && begun != ChannelStore::kNoTransactions) {
        return HResultFromStoreResult(begun);
      }
      partBegun = clock.NowMs();
      writtenBeforePart = view.Written();
      view.LetWritesThrough(true);
      // What the channel read without the lock may have changed meanwhile: it is read again.
      result = sync.Run(*element);
    }
    // A negative result ends the pass; what its channels wrote before is kept.
    if (result < 0) break;
    // The part ends when it is due, or at once when the channel it was begun for found nothing
    // to write after all (another writer got there first): then the lock is let go without a
    // rewrite of the file, and the pass reads on without it. A part that has written goes on to
    // its end, so that scattered changes cost few rewrites of the whole file.
    const bool partWroteNothing = view.Written() == writtenBeforePart;
    if (part.open() && (partWroteNothing || clock.NowMs() - partBegun >= partLength)) {
      const int committed = endPart();
      if (committed != 0) return HResultFromStoreResult(committed);
    }
  }
  const int committed = part.open() ? endPart() : 0;
  if (committed != 0 && result >= 0) return HResultFromStoreResult(committed);
  return result;
}

}  // namespace rlu
