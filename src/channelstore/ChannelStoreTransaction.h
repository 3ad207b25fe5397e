// One channel-store transaction for a scope: begun by the constructor, written by commit(), and
// given up by the destructor when commit() was not reached (an exception, an early return), so
// the file is then left as it was. With a store that has no transactions, or when the begin
// fails, the calls in the scope go to the file one by one and commit() has nothing to do.
#pragma once

#include "channelstore/ChannelStore.h"

namespace rlu {

class ChannelStoreTransaction {
 public:
  ChannelStoreTransaction(ChannelStore& store, const char* file) noexcept
      : store_(store), file_(file), open_(store.beginUpdate(file) == 0) {}
  ~ChannelStoreTransaction() {
    if (open_) store_.endUpdate(file_, 0);
  }
  ChannelStoreTransaction(const ChannelStoreTransaction&) = delete;
  ChannelStoreTransaction& operator=(const ChannelStoreTransaction&) = delete;

  // 0 when written (or when there was nothing to end), else the store's answer: nothing of the
  // transaction reached the file then.
  int commit() noexcept {
    if (!open_) return 0;
    open_ = false;
    return store_.endUpdate(file_, 1);
  }

 private:
  ChannelStore& store_;
  const char* file_;
  bool open_;
};

}  // namespace rlu
