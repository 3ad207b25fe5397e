// One channel-store transaction: begun by the constructor (or later, by begin(), for a caller
// that takes the writer lock only once it has something to write), written by commit(), and
// given up by the destructor when commit() was not reached (an exception, an early return), so
// the file is then left as it was. With a store that has no transactions, or when the begin
// fails, the calls in the scope go to the file one by one and commit() has nothing to do.
#pragma once

#include <chrono>

#include "channelstore/ChannelStore.h"

namespace rlu {

// Milliseconds of a steady clock, by which a holder of the store's file keeps to the store's
// limit; tests give a clock of their own.
class TransactionClock {
 public:
  virtual ~TransactionClock() = default;
  virtual unsigned long long NowMs() noexcept = 0;
};

inline TransactionClock& SteadyTransactionClock() {
  // The tick count moves in steps of up to 16 ms, too coarse for a short limit.
  class TickClock final : public TransactionClock {
   public:
    unsigned long long NowMs() noexcept override {
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      return static_cast<unsigned long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
  };
  static TickClock clock;
  return clock;
}

class ChannelStoreTransaction {
 public:
  // Not begun yet: begin() takes the file when there is something to write.
  struct Deferred {};

  ChannelStoreTransaction(ChannelStore& store, const char* file) : store_(store), file_(file) {
    begin();
  }
  ChannelStoreTransaction(ChannelStore& store, const char* file, Deferred) noexcept
      : store_(store), file_(file) {}
  ~ChannelStoreTransaction() { abort(); }
  ChannelStoreTransaction(const ChannelStoreTransaction&) = delete;
  ChannelStoreTransaction& operator=(const ChannelStoreTransaction&) = delete;

  // The store's answer: 0 when begun, ChannelStore::kNoTransactions for a store without them,
  // else the reason the file could not be taken. Only a transaction not open may begin.
  int begin() {
    if (open_) return 0;
    const int begun = store_.beginUpdate(file_);
    open_ = begun == 0;
    return begun;
  }
  bool open() const noexcept { return open_; }

  // 0 when written (or when there was nothing to end), else the store's answer: nothing of the
  // transaction reached the file then.
  int commit() noexcept {
    if (!open_) return 0;
    open_ = false;
    return store_.endUpdate(file_, 1);
  }
  // Ends the transaction without writing anything of it.
  void abort() noexcept {
    if (!open_) return;
    open_ = false;
    store_.endUpdate(file_, 0);
  }

 private:
  ChannelStore& store_;
  const char* file_;
  bool open_ = false;
};

}  // namespace rlu
