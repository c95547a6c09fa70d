// The streaming parallel batch, in pieces that tests drive one by one: the channel message and its capacity, the
// two in-order consumers, the environment switches, and the batch with test hooks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "canvas/command.h"
#include "error/os_error.h"
#include "spill/spill_store.h"

namespace vellora {
class Vellora;
}

namespace vellora::lib {

// One document's outcome, sent by its worker with the document's input index.
struct BatchMessage {
  size_t index = 0;
  base::Result<canvas::Document> outcome;  // the rendered document or its error
};
using BatchSender = base::Sender<BatchMessage>;
using BatchReceiver = base::Receiver<BatchMessage>;

// 4 messages per pool thread (0 counts as 1), at most 256.
size_t streaming_channel_capacity(int pool_threads);

// Hands one document to the writer under its index.
using AddDocument = std::function<base::Result<void, base::IoError>(size_t index, const canvas::Document& document)>;

// What the Off/PlanOnly consumer measures.
struct ConsumerStats {
  std::chrono::nanoseconds recv_wait{0};
  std::chrono::nanoseconds write_time{0};
  uint64_t pending_max = 0;
};

// Off and PlanOnly: receives until `count` documents have been written in index order or an error arrives; the
// channel closing early is "io error: receiving on a closed channel". The map holds whatever arrives early; in the
// batch the workers' window bounds it.
std::optional<error::VelloraError> consume_in_order(BatchReceiver& rx, size_t count, const AddDocument& add,
                                                    ConsumerStats& stats);

// PlanAndReplay: as above, with "io error: jit batch channel closed unexpectedly"; with a store, a received
// document waits in memory only while fewer than `in_memory_limit` documents wait, otherwise it is parked on disk
// (decided before draining, so a document that is next in line is parked too and loaded back at once).
std::optional<error::VelloraError> consume_in_order_with_spill(BatchReceiver& rx, size_t count,
                                                               const AddDocument& add, spill::SpillStore* store,
                                                               size_t in_memory_limit, uint64_t* pending_max);

// {"type":"jit.spill","files":F,"bytes":B}
std::string jit_spill_line(const spill::SpillStore& store);

// An environment value, or nothing when unset or not UTF-8.
std::optional<std::string> env_text(const char* name);
// The spill base directory, or nothing when spilling is off: VELLORA_JIT_SPILL_DIR when set (an empty value means
// the default), else the system temporary directory when VELLORA_JIT_SPILL is "1" or "true" in any ASCII case.
std::optional<std::string> spill_base_dir_from(const std::optional<std::string>& spill,
                                               const std::optional<std::string>& spill_dir);

// Ways for tests to make a worker throw or the producer thread fail to start, and to watch documents start and
// reach the writer.
struct StreamingHooks {
  std::function<void(size_t index)> before_document;
  std::function<void()> before_producer_start;
  std::function<void(size_t index)> after_document_written;
};

base::Result<uint64_t> render_many_to_file_parallel_with_hooks(const Vellora& engine,
                                                               const std::vector<std::string>& html_list,
                                                               std::string_view css, const std::string& path,
                                                               const StreamingHooks* hooks);

}  // namespace vellora::lib
