// The sender thread; see sender.h.
#include "sender.h"

#include <malloc.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zven::server {

namespace {

// Spent batches kept for their capacity, and the most memory one may keep: a batch that grew
// past it while the sender thread was behind is let go, so a burst does not stay resident.
constexpr std::size_t SPARE_BATCHES = 4;
constexpr std::size_t SPARE_BYTES = std::size_t{1} << 20;

// After a backlog of at least TRIM_AFTER_BYTES has been sent, the free memory it leaves in the
// middle of the heap is handed back to the system (at most once per TRIM_INTERVAL, as the trim
// briefly holds the allocator's locks): glibc by itself only returns the top of the heap, and a
// server would otherwise keep the resident size of its worst burst for good.
constexpr std::size_t TRIM_AFTER_BYTES = std::size_t{4} << 20;
constexpr std::chrono::seconds TRIM_INTERVAL{10};

std::uint64_t threadCpuMicros() noexcept {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000u;
}

int sendDatagrams(int sock, mmsghdr* messages, unsigned count) {
    return ::sendmmsg(sock, messages, count, MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace

Sender::Sender(transmit_fn transmit)
    : transmit_(transmit ? std::move(transmit) : transmit_fn(sendDatagrams)),
      open_(std::make_unique<send_batch>()),
      scratch_(SEND_BATCH * SEGMENT_PACKET_SZ) {
    thread_ = std::thread([this] { run(); });
}

Sender::~Sender() { stop(); }

std::uint8_t* Sender::reserve(const std::shared_ptr<send_channel>& to, packet_kind_e kind, std::size_t size,
                              bool bounded) {
    if (!to || size == 0) return nullptr;
    const bool fits = kind == PACKET_GENERIC   ? size <= MESSAGE_DATA_OFFSET + MAX_MESSAGE_DATA_SZ
                      : kind == PACKET_SEGMENT ? size == SEGMENT_CIPHER_SZ
                                               : size <= GENERIC_PACKET_SZ;
    if (!fits) return nullptr;
    const std::size_t cost = size + sizeof(queued_packet);
    if (bounded && to->waiting.load(std::memory_order_relaxed) >= SEND_QUEUE_LIMIT) {
        ++to->refused;
        return nullptr;
    }
    if (bounded && waitingBytes_.load(std::memory_order_relaxed) + cost > SEND_BYTES_LIMIT) {
        ++to->refused;
        fullRefusals_.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    to->waiting.fetch_add(1, std::memory_order_relaxed);
    waitingBytes_.fetch_add(cost, std::memory_order_relaxed);
    open_->counted += cost;
    if (to->listedIn != batchNumber_) {
        to->listedIn = batchNumber_;
        open_->channels.push_back(to);
    }
    const std::size_t offset = open_->bytes.size();
    open_->bytes.resize(offset + size);
    open_->packets.push_back(
        queued_packet{to.get(), static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(size), kind});
    return open_->bytes.data() + offset;
}

void Sender::handOver() {
    if (open_->packets.empty()) return;
    std::unique_ptr<send_batch> next;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            handed_.push_back(std::move(open_));
            ++handedCount_;
            if (!spare_.empty()) {
                next = std::move(spare_.back());
                spare_.pop_back();
            }
        }
    }
    if (open_) {
        // Stopped: nobody sends any more. What was posted is dropped, and its channels let go.
        failures_.fetch_add(open_->packets.size(), std::memory_order_relaxed);
        for (const queued_packet& p : open_->packets) p.to->waiting.fetch_sub(1, std::memory_order_relaxed);
        waitingBytes_.fetch_sub(open_->counted, std::memory_order_relaxed);
        open_->clear();
    } else {
        wake_.notify_one();
        open_ = next ? std::move(next) : std::make_unique<send_batch>();
    }
    ++batchNumber_;
}

bool Sender::waitSent(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t target = handedCount_;
    return sent_.wait_for(lock, limit, [&] { return sentCount_ >= target; });
}

void Sender::stop() {
    handOver();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

sender_figures Sender::figures() const noexcept {
    return sender_figures{datagrams_.load(std::memory_order_relaxed), failures_.load(std::memory_order_relaxed),
                          calls_.load(std::memory_order_relaxed), cpuMicros_.load(std::memory_order_relaxed),
                          fullRefusals_.load(std::memory_order_relaxed), trims_.load(std::memory_order_relaxed)};
}

std::size_t Sender::keptBytes(const send_batch& batch) noexcept {
    return batch.bytes.capacity() + batch.packets.capacity() * sizeof(queued_packet) +
           batch.channels.capacity() * sizeof(std::shared_ptr<send_channel>);
}

void Sender::run() {
    std::vector<std::unique_ptr<send_batch>> work;
    std::size_t backlogPeak = 0;
    auto lastTrim = std::chrono::steady_clock::now() - TRIM_INTERVAL;
    for (;;) {
        bool drained = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return !handed_.empty() || stopping_; });
            if (handed_.empty()) break;  // stopping, and everything is out
            work.swap(handed_);
        }
        backlogPeak = std::max(backlogPeak, waitingBytes_.load(std::memory_order_relaxed));
        for (auto& batch : work) {
            sendBatch(*batch);
            waitingBytes_.fetch_sub(batch->counted, std::memory_order_relaxed);
            batch->clear();
        }
        cpuMicros_.store(threadCpuMicros(), std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sentCount_ += work.size();
            for (auto& batch : work)
                if (spare_.size() < SPARE_BATCHES && keptBytes(*batch) <= SPARE_BYTES) spare_.push_back(std::move(batch));
            drained = handed_.empty();
        }
        work.clear();
        sent_.notify_all();
        if (drained && backlogPeak >= TRIM_AFTER_BYTES && std::chrono::steady_clock::now() - lastTrim >= TRIM_INTERVAL) {
            malloc_trim(0);
            lastTrim = std::chrono::steady_clock::now();
            backlogPeak = 0;
            trims_.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

void Sender::sendBatch(send_batch& batch) {
    mmsghdr messages[SEND_BATCH];
    iovec parts[SEND_BATCH];
    send_channel* owners[SEND_BATCH];
    unsigned count = 0;
    auto flush = [&](int sock) {
        if (count == 0) return;
        transmitAll(sock, messages, count);
        for (unsigned i = 0; i < count; ++i) owners[i]->waiting.fetch_sub(1, std::memory_order_relaxed);
        count = 0;
    };
    // One system call goes through one socket. A player's packets all take his one socket, so
    // sending each socket's packets apart keeps every player's order.
    sockets_.clear();
    for (const queued_packet& p : batch.packets)
        if (std::find(sockets_.begin(), sockets_.end(), p.to->peer.sock) == sockets_.end())
            sockets_.push_back(p.to->peer.sock);
    for (const int sock : sockets_) {
        for (const queued_packet& p : batch.packets) {
            const peer_t& peer = p.to->peer;
            if (peer.sock != sock) continue;
            std::uint8_t* out = scratch_.data() + count * SEGMENT_PACKET_SZ;
            const std::uint8_t* in = batch.bytes.data() + p.offset;
            std::size_t size = 0;
            bool sealed = false;
            switch (p.kind) {
                case PACKET_GENERIC: {
                    message_t m{};
                    m.type = in[0];
                    m.dataSZ = static_cast<std::uint8_t>(p.size - MESSAGE_DATA_OFFSET);
                    std::memcpy(m.data, in + MESSAGE_DATA_OFFSET, m.dataSZ);
                    sealed = sealGeneric(p.to->key.data(), m, out);
                    size = GENERIC_PACKET_SZ;
                    break;
                }
                case PACKET_SEGMENT:
                    sealed = sealSegment(p.to->key.data(), in, out);
                    size = SEGMENT_PACKET_SZ;
                    break;
                default:
                    std::memcpy(out, in, p.size);
                    sealed = true;
                    size = p.size;
                    break;
            }
            if (!sealed || sock < 0 || peer.addrSZ == 0 || peer.addrSZ > sizeof(sockaddr_storage)) {
                // Never sent with a predictable IV, nor to an address that is none.
                failures_.fetch_add(1, std::memory_order_relaxed);
                p.to->waiting.fetch_sub(1, std::memory_order_relaxed);
                continue;
            }
            parts[count] = iovec{out, size};
            messages[count] = mmsghdr{};
            messages[count].msg_hdr.msg_name = const_cast<sockaddr_storage*>(&peer.addr);
            messages[count].msg_hdr.msg_namelen = peer.addrSZ;
            messages[count].msg_hdr.msg_iov = &parts[count];
            messages[count].msg_hdr.msg_iovlen = 1;
            owners[count] = p.to;
            if (++count == SEND_BATCH) flush(sock);
        }
        flush(sock);
    }
}

void Sender::transmitAll(int sock, mmsghdr* messages, unsigned count) {
    unsigned done = 0;
    auto deadline = std::chrono::steady_clock::now() + SEND_ROOM_WAIT;
    while (done < count) {
        calls_.fetch_add(1, std::memory_order_relaxed);
        const int sent = transmit_(sock, messages + done, count - done);
        if (sent > 0) {
            done += static_cast<unsigned>(sent);
            datagrams_.fetch_add(static_cast<std::uint64_t>(sent), std::memory_order_relaxed);
            deadline = std::chrono::steady_clock::now() + SEND_ROOM_WAIT;
            continue;
        }
        const int error = sent < 0 ? errno : 0;
        if (error == EINTR) continue;
        if ((error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS) &&
            std::chrono::steady_clock::now() < deadline) {
            // The socket's buffer is full: wait for room rather than drop what the game sent.
            pollfd room{sock, POLLOUT, 0};
            poll(&room, 1, 10);
            continue;
        }
        // This datagram cannot leave (no room in time, or the system refuses its address): it is
        // dropped, as UDP may, and the rest go on.
        failures_.fetch_add(1, std::memory_order_relaxed);
        ++done;
        deadline = std::chrono::steady_clock::now() + SEND_ROOM_WAIT;
    }
}

}  // namespace zven::server
