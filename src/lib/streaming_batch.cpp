// The streaming parallel batch: workers on the pool render documents and send them through a bounded channel;
// the calling thread writes them in input order as their turn comes, parking early arrivals in a map (or, in
// PlanAndReplay with spilling, on disk). Workers start documents in index order and only within a window of the
// channel's capacity ahead of the writer, so memory stays flat in the batch size. One producer thread drives the
// pool loop and is joined before return.
#include "lib/streaming_batch.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "base/ascii.h"
#include "base/duration_text.h"
#include "base/pool.h"
#include "base/unicode.h"
#include "jit/paint.h"
#include "lib/clock.h"
#include "lib/jit_metrics.h"
#include "lib/output_file.h"
#include "lib/pipeline.h"
#include "lib/render_context.h"
#include "lib/vellora.h"
#include "page_data/context.h"
#include "pdf/writer.h"
#include "plan/planned_doc.h"

namespace vellora::lib {

namespace {

constexpr size_t kMessagesPerThread = 4;
constexpr size_t kMaxChannelCapacity = 256;
constexpr uint64_t kBlockedSendNanos = 1000000;

error::VelloraError io_text(std::string text) { return error::VelloraError::io(base::IoError::custom(std::move(text))); }

double to_ms(std::chrono::nanoseconds d) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto nanos = d - secs;
  return (static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

// The send counters the workers share.
struct SendCounters {
  std::atomic<uint64_t> wait_ns{0};
  std::atomic<uint64_t> count{0};
  std::atomic<uint64_t> blocked{0};
};

// Workers start document i only while i lies within `size` documents of the next one to be written. Together
// with starting documents in index order this bounds what is held at once (being rendered, in the channel or
// waiting for its turn) by the window, however slow one document is; and since every document below a waiting one
// has started, the document the writer waits for is always being rendered, so the wait cannot close a cycle.
class DocumentWindow {
 public:
  explicit DocumentWindow(size_t size) : size_(size < 1 ? 1 : size), entered_(size_) {}

  // Returns once `index` lies within the window, or once the window is opened.
  void wait_to_start(size_t index) {
    if (admits(index)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    entered_[index % size_].wait(lock, [&] { return admits(index); });
  }
  // The writer took every document below `next`, one more than before: exactly one index enters the window, so
  // only a worker waiting for that one is woken (the others would only contend with the writer).
  void written_below(size_t next) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      next_.store(next);
    }
    entered_[(next + size_ - 1) % size_].notify_all();
  }
  // Lets every worker start: the writer stopped, or a worker failed.
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_.store(true);
    }
    for (auto& cv : entered_) cv.notify_all();
  }

 private:
  bool admits(size_t index) const {
    const size_t next = next_.load();
    return open_.load() || index < next || index - next < size_;
  }

  const size_t size_;
  std::mutex mutex_;
  // One condition per place in the window, by index modulo the size. With fewer workers than places each waiting
  // worker has a place of its own; workers sharing one are all woken and the early ones wait again.
  std::vector<std::condition_variable> entered_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> open_{false};
};

// Closes the receiving end, opens the window and joins the producer on every way out of the call, exceptions
// included, so that no worker stays blocked and no thread outlives the call.
class ProducerJoin {
 public:
  ProducerJoin(BatchReceiver& rx, DocumentWindow& window, std::thread& producer)
      : rx_(rx), window_(window), producer_(producer) {}
  ~ProducerJoin() {
    rx_.close();
    window_.open();
    if (producer_.joinable()) producer_.join();
  }
  ProducerJoin(const ProducerJoin&) = delete;
  ProducerJoin& operator=(const ProducerJoin&) = delete;

 private:
  BatchReceiver& rx_;
  DocumentWindow& window_;
  std::thread& producer_;
};

// Off and PlanOnly: the per-document pipeline unchanged, then a timed send.
void off_worker(const Vellora& engine, const RenderContext& ctx, size_t index, const std::string& html,
                BatchSender& tx, SendCounters& counters) {
  auto r = engine.render_to_document_and_page_data_with_resolver_and_report_at(index, html, ctx.page_templates,
                                                                               ctx.resolver, nullptr);
  BatchMessage msg{index, r ? base::Result<canvas::Document>(std::move(r->document))
                            : base::Result<canvas::Document>(base::make_error(std::move(r).error()))};
  const auto start = Clock::now();
  tx.send(std::move(msg));
  const auto waited = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  const uint64_t ns = waited.count() < 0 ? 0 : static_cast<uint64_t>(waited.count());
  counters.wait_ns.fetch_add(ns);
  counters.count.fetch_add(1);
  if (ns > kBlockedSendNanos) counters.blocked.fetch_add(1);
}

// PlanAndReplay: layout, page data, bindings, overlays and plan, the metrics lines, then the plan painted on the
// pool. No asset lint, no finalisation span.
base::Result<canvas::Document> replay_document(const Vellora& engine, const RenderContext& ctx, size_t index,
                                               const std::string& html) {
  auto laid = engine.build_document_with_layout_strategy(index, html, ctx.page_templates, ctx.resolver, nullptr);
  if (!laid) return base::make_error(std::move(laid).error());
  canvas::Document document = std::move(laid->document);
  const double story_ms = laid->story_ms, layout_ms = laid->layout_ms;

  plan::PlannedDoc planned;
  if (const auto& spec = engine.paginated_context()) {
    planned.page_data = page_data::compute_page_data_context(document, *spec);
  }
  const auto plan_start = Clock::now();
  if (const auto& spec = engine.template_binding_spec()) {
    auto decisions = finalize::resolve_template_bindings_for_document(document, *spec);
    if (!decisions) return base::make_error(std::move(decisions).error());
    planned.decisions = std::move(decisions).value();
  }
  base::Result<OverlayDocuments> overlays =
      engine.build_overlay_documents(document, ctx.resolver, planned.page_data, nullptr);
  if (!overlays) return base::make_error(std::move(overlays).error());
  planned.overlay = std::move(overlays->first);
  planned.background = std::move(overlays->second);
  const auto& debug = engine.debug_log();
  planned.plan = jit::plan_document_with_overlay(index, document, planned.background ? &*planned.background : nullptr,
                                                 planned.overlay ? &*planned.overlay : nullptr, planned.page_data,
                                                 debug, engine.font_registry().get());
  const double plan_ms = elapsed_ms(plan_start);

  if (debug) {
    const pdf::PdfOptions& opts = engine.pdf_options();
    log_jit_metrics(*debug, index, engine.jit_mode(), opts.pdf_version, opts.pdf_profile,
                    JitTimings{story_ms, layout_ms, plan_ms, std::nullopt}, document.pages,
                    planned.overlay ? &*planned.overlay : nullptr, &*planned.plan,
                    planned.page_data ? &*planned.page_data : nullptr);
  }
  if (const auto& perf = engine.perf_log()) {
    const uint64_t id = index;
    perf->log_span_ms("story", id, story_ms);
    perf->log_span_ms("layout", id, layout_ms);
    perf->log_span_ms("plan", id, plan_ms);
    uint64_t commands = 0;
    for (const canvas::Page& p : document.pages) commands += p.commands.size();
    const uint64_t bindings = planned.decisions ? planned.decisions->size() : 0;
    perf->log_counts("doc", id, {{"pages", document.pages.size()}, {"commands", commands}, {"template_bindings", bindings}});
  }
  document = canvas::Document{};
  planned.page_data.reset();
  if (!planned.plan) return base::make_error(io_text("jit plan missing in PlanAndReplay mode"));
  std::vector<jit::PageOps> ops = jit::paint_plan_parallel(*planned.plan, debug);
  const types::Size size = planned.plan->page_size;
  planned = plan::PlannedDoc{};
  return jit::ops_to_document(size.width, size.height, std::move(ops));
}

// A document waiting for its turn, in memory or in a spill file.
using PendingDoc = std::variant<canvas::Document, std::string>;

}  // namespace

size_t streaming_channel_capacity(int pool_threads) {
  const size_t threads = pool_threads < 1 ? 1 : static_cast<size_t>(pool_threads);
  return threads >= kMaxChannelCapacity / kMessagesPerThread ? kMaxChannelCapacity : threads * kMessagesPerThread;
}

std::optional<error::VelloraError> consume_in_order(BatchReceiver& rx, size_t count, const AddDocument& add,
                                                    ConsumerStats& stats) {
  std::map<size_t, canvas::Document> pending;
  size_t next = 0;
  while (next < count) {
    const auto start = Clock::now();
    std::optional<BatchMessage> msg = rx.recv();
    stats.recv_wait += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    if (!msg) return io_text("receiving on a closed channel");
    if (!msg->outcome) return std::move(msg->outcome).error();
    pending.insert_or_assign(msg->index, std::move(msg->outcome).value());
    if (pending.size() > stats.pending_max) stats.pending_max = pending.size();
    for (auto it = pending.find(next); it != pending.end(); it = pending.find(next)) {
      canvas::Document doc = std::move(it->second);
      pending.erase(it);
      const auto write_start = Clock::now();
      auto added = add(next, doc);
      stats.write_time += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - write_start);
      if (!added) return error::VelloraError::io(std::move(added).error());
      ++next;
    }
  }
  return std::nullopt;
}

std::optional<error::VelloraError> consume_in_order_with_spill(BatchReceiver& rx, size_t count,
                                                               const AddDocument& add, spill::SpillStore* store,
                                                               size_t in_memory_limit, uint64_t* pending_max) {
  std::map<size_t, PendingDoc> pending;
  size_t next = 0;
  while (next < count) {
    std::optional<BatchMessage> msg = rx.recv();
    if (!msg) return io_text("jit batch channel closed unexpectedly");
    if (!msg->outcome) return std::move(msg->outcome).error();
    if (store && pending.size() >= in_memory_limit) {
      auto path = store->spill(*msg->outcome);
      if (!path) return error::VelloraError::io(std::move(path).error());
      pending.insert_or_assign(msg->index, PendingDoc(std::move(path).value()));
    } else {
      pending.insert_or_assign(msg->index, PendingDoc(std::move(msg->outcome).value()));
    }
    if (pending_max && pending.size() > *pending_max) *pending_max = pending.size();
    for (auto it = pending.find(next); it != pending.end(); it = pending.find(next)) {
      PendingDoc entry = std::move(it->second);
      pending.erase(it);
      canvas::Document doc;
      if (auto* in_memory = std::get_if<canvas::Document>(&entry)) {
        doc = std::move(*in_memory);
      } else {
        if (!store) return io_text("spill requested without spill store");
        auto loaded = store->load(std::get<std::string>(entry));
        if (!loaded) return error::VelloraError::io(std::move(loaded).error());
        doc = std::move(loaded).value();
      }
      if (auto added = add(next, doc); !added) return error::VelloraError::io(std::move(added).error());
      ++next;
    }
  }
  return std::nullopt;
}

std::string jit_spill_line(const spill::SpillStore& store) {
  return "{\"type\":\"jit.spill\",\"files\":" + std::to_string(store.files_written()) +
         ",\"bytes\":" + std::to_string(store.bytes_written()) + "}";
}

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !base::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> spill_base_dir_from(const std::optional<std::string>& spill,
                                               const std::optional<std::string>& spill_dir) {
  if (spill_dir) return spill_dir->empty() ? spill::default_spill_base_dir() : *spill_dir;
  if (spill && (*spill == "1" || base::ascii_lower(*spill) == "true")) return spill::default_spill_base_dir();
  return std::nullopt;
}

base::Result<uint64_t> render_many_to_file_parallel_with_hooks(const Vellora& engine,
                                                               const std::vector<std::string>& html_list,
                                                               std::string_view css, const std::string& path,
                                                               const StreamingHooks* hooks) {
  PublicCallScope scope(engine);
  auto file = OutputFile::open(path);
  if (!file) return base::make_error(std::move(file).error());
  const auto total_start = Clock::now();
  const RenderContext ctx = engine.build_render_context(css, std::nullopt);
  if (ctx.page_templates.empty()) return base::make_error(error::VelloraError::no_page_template());
  const types::Size size = ctx.page_templates.at(0).page_size;
  auto writer = pdf::PdfStreamWriter::create(pdf::Sink::file(file->fd()), size.width, size.height,
                                             engine.font_registry(), engine.pdf_options(), engine.debug_log(),
                                             engine.perf_log());
  if (!writer) return base::make_error(error::VelloraError::io(std::move(writer).error()));
  if (html_list.empty()) return base::make_error(error::VelloraError::no_documents());

  const bool replay = engine.jit_mode() == JitMode::PlanAndReplay;
  std::shared_ptr<spill::SpillStore> store;
  if (replay) {
    if (auto dir = spill_base_dir_from(env_text("VELLORA_JIT_SPILL"), env_text("VELLORA_JIT_SPILL_DIR"))) {
      auto made = spill::SpillStore::create(*dir);
      if (!made) return base::make_error(error::VelloraError::io(std::move(made).error()));
      store = std::move(made).value();
    }
  }
  const int threads = base::pool_concurrency();
  const size_t capacity = streaming_channel_capacity(threads);
  auto [tx, rx] = base::bounded_channel<BatchMessage>(capacity);
  const bool timing = !replay && env_text("VELLORA_TIMING") == std::optional<std::string>("1");
  auto counters = std::make_shared<SendCounters>();

  std::thread producer;
  std::optional<error::VelloraError> failure;
  ConsumerStats stats;
  uint64_t replay_pending_max = 0;
  DocumentWindow window(capacity);
  {
    ProducerJoin join(rx, window, producer);
    try {
      if (hooks && hooks->before_producer_start) hooks->before_producer_start();
      producer = std::thread([&engine, &ctx, &html_list, &window, hooks, threads, replay, counters,
                              tx = std::move(tx)]() mutable {
        // One loop per pool thread; each takes the next document in index order and waits for it to enter the
        // window. Whatever escapes a document (a worker that threw) stops the others taking more and ends the
        // loop: the sending end goes, and the consumer sees the channel close.
        std::atomic<size_t> next_start{0};
        std::atomic<bool> stopped{false};
        try {
          base::with_pool_concurrency(threads, [&] {
            base::parallel_for(static_cast<size_t>(threads), [&](size_t) {
              BatchSender task_tx = tx;
              for (size_t i; !stopped && (i = next_start.fetch_add(1)) < html_list.size();) {
                window.wait_to_start(i);
                if (stopped) break;
                try {
                  if (hooks && hooks->before_document) hooks->before_document(i);
                  // Isolated: a thread waiting inside this document's own pool loops must not take up another
                  // document, which could wait for the window on top of this one.
                  base::run_isolated([&] {
                    if (replay) {
                      task_tx.send(BatchMessage{i, replay_document(engine, ctx, i, html_list[i])});
                    } else {
                      off_worker(engine, ctx, i, html_list[i], task_tx, *counters);
                    }
                  });
                } catch (...) {
                  stopped = true;
                  window.open();
                  throw;
                }
              }
            });
          });
        } catch (...) {
        }
        tx.close();
      });
    } catch (const std::system_error& e) {
      return base::make_error(error::VelloraError::io(base::IoError::from_errno(e.code().value())));
    }
    const AddDocument add = [&](size_t index, const canvas::Document& doc) -> base::Result<void, base::IoError> {
      auto added = writer->add_document(index, doc);
      if (!added) return added;
      if (hooks && hooks->after_document_written) hooks->after_document_written(index);
      window.written_below(index + 1);
      return {};
    };
    failure = replay ? consume_in_order_with_spill(rx, html_list.size(), add, store.get(), capacity, &replay_pending_max)
                     : consume_in_order(rx, html_list.size(), add, stats);
  }  // receiving end dropped, window opened, producer joined
  if (failure) return base::make_error(std::move(*failure));

  if (replay) {
    if (store && engine.debug_log()) engine.debug_log()->log_json(jit_spill_line(*store));
    auto written = writer->finish();
    if (!written) return base::make_error(error::VelloraError::io(std::move(written).error()));
    return *written;
  }
  if (timing) {
    const std::string line = "[vellora] parallel pipeline: recv_wait=" + base::duration_text(stats.recv_wait) +
                             " write_time=" + base::duration_text(stats.write_time) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  auto written = writer->finish();
  if (!written) return base::make_error(error::VelloraError::io(std::move(written).error()));
  if (const auto& perf = engine.perf_log()) {
    perf->log_span_ms("batch.recv_wait", std::nullopt, to_ms(stats.recv_wait));
    perf->log_span_ms("batch.send_wait", std::nullopt, static_cast<double>(counters->wait_ns.load()) / 1e6);
    perf->log_span_ms("batch.write_time", std::nullopt, to_ms(stats.write_time));
    perf->log_span_ms("batch.total", std::nullopt, elapsed_ms(total_start));
    perf->log_counts("batch", std::nullopt,
                     {{"bytes", *written},
                      {"docs", html_list.size()},
                      {"buffer_cap", capacity},
                      {"send_count", counters->count.load()},
                      {"send_blocked", counters->blocked.load()},
                      {"pending_max", stats.pending_max}});
  }
  return *written;
}

}  // namespace vellora::lib

namespace vellora {

base::Result<uint64_t> Vellora::render_many_to_file_parallel(const std::vector<std::string>& html_list,
                                                             std::string_view css, const std::string& path) const {
  return lib::render_many_to_file_parallel_with_hooks(*this, html_list, css, path, nullptr);
}

}  // namespace vellora
