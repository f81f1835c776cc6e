/*
 * Runs the blocking calls on the serial link in two threads, steered by flags and a queue that
 * FMutex guards; FChanged wakes whoever waits for them to change. The reader moves between Parked,
 * Watching and Reading, and InterruptRead gets it out of a blocking call when its task changes.
 * The writer takes one item at a time from the front of the queue. Both sleep until Attach, and
 * Detach returns only once both are idle.
 */
#include "SerialWorker.h"

#include "FmxApplication.h"

TSerialWorker::TSerialWorker(TSerialLink& aLink, QObject* aParent) : QObject(aParent), FLink(aLink) {
  FReader = std::thread([this] { ReaderLoop(); });
  FWriter = std::thread([this] { WriterLoop(); });
}

TSerialWorker::~TSerialWorker() {
  {
    // Setting FStop under the lock closes the gap between a thread's test of it and its going to
    // sleep, in which the notification would be lost.
    std::lock_guard lock(FMutex);
    FStop = true;
    FQueue.clear();
  }
  FChanged.notify_all();
  FLink.InterruptRead();
  FReader.join();
  FWriter.join();
}

void TSerialWorker::RequestRead() {
  std::lock_guard lock(FMutex);
  if (!FAttached || FReaderState == TReaderState::Reading || FReadRequested) return;
  FReadRequested = true;
  FChanged.notify_all();
  // A watching reader sits in WaitForHangUp and does not see FChanged, so it has to be interrupted
  // to pick up the request.
  if (FReaderState == TReaderState::Watching) FLink.InterruptRead();
}

void TSerialWorker::CancelRead() {
  std::lock_guard lock(FMutex);
  FReadRequested = false;
  if (FReaderState == TReaderState::Reading) FLink.InterruptRead();
}

bool TSerialWorker::IsReading() const {
  std::lock_guard lock(FMutex);
  return FReaderState == TReaderState::Reading || FReadRequested;
}

void TSerialWorker::Write(std::string aBytes) {
  // WriterLoop would take an item without bytes for a pause.
  if (aBytes.empty()) return;
  {
    std::lock_guard lock(FMutex);
    FQueue.push_back({std::move(aBytes), 0});
  }
  FChanged.notify_all();
}

void TSerialWorker::Pause(uint32_t aMilliseconds) {
  {
    std::lock_guard lock(FMutex);
    FQueue.push_back({{}, aMilliseconds});
  }
  FChanged.notify_all();
}

bool TSerialWorker::IsWriterIdle() const {
  std::lock_guard lock(FMutex);
  return FQueue.empty() && !FWriting;
}

void TSerialWorker::Detach() {
  std::unique_lock lock(FMutex);
  FAttached = false;
  FReadRequested = false;
  FQueue.clear();
  if (FReaderState != TReaderState::Parked) FLink.InterruptRead();
  FChanged.notify_all();
  // The wait releases FMutex, which both loops need to reach their idle state.
  FChanged.wait(lock, [this] { return FReaderState == TReaderState::Parked && !FWriting; });
}

void TSerialWorker::Attach() {
  {
    std::lock_guard lock(FMutex);
    FAttached = true;
    FHangUpSeen = false;
  }
  FChanged.notify_all();
}

void TSerialWorker::ReaderLoop() {
  std::unique_lock lock(FMutex);
  for (;;) {
    FReaderState = TReaderState::Parked;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FStop || (FAttached && (FReadRequested || !FHangUpSeen)); });
    if (FStop) return;
    const bool read = FReadRequested;
    FReadRequested = false;
    FReaderState = read ? TReaderState::Reading : TReaderState::Watching;
    lock.unlock();

    bool hungUp = false;
    if (read) {
      for (;;) {
        TSerialLink::TReadResult r = FLink.ReadSerialChunk();
        if (!r.Bytes.empty())
          emit Received(QByteArray(r.Bytes.data(), static_cast<qsizetype>(r.Bytes.size())));
        hungUp = r.HungUp;
        // A full read means more is waiting: read again at once rather than at the next
        // poll, so that a board that talks without pause never overruns the input queue.
        if (r.HungUp || r.Interrupted || r.Bytes.size() < TSerialLink::cReadChunk) break;
      }
    } else {
      hungUp = FLink.WaitForHangUp();
    }

    lock.lock();
    if (hungUp && !FHangUpSeen && FAttached) {
      FHangUpSeen = true;  // the dead port is not polled again until the next Attach
      FReadRequested = false;
      // FMutex is held here, so a directly connected slot that called back into this object would
      // deadlock; a queued one runs later.
      emit HungUp();
    }
  }
}

void TSerialWorker::WriterLoop() {
  std::unique_lock lock(FMutex);
  for (;;) {
    FChanged.wait(lock, [this] { return FStop || (!FQueue.empty() && FAttached); });
    if (FStop) return;
    TWriteItem item = std::move(FQueue.front());
    FQueue.pop_front();
    FWriting = true;
    lock.unlock();
    if (!item.Bytes.empty()) {
      FLink.WriteSerialBytes(item.Bytes);
      FBytesSent += item.Bytes.size();
    } else {
      Sleep(item.PauseMs);
    }
    lock.lock();
    FWriting = false;
    FChanged.notify_all();
    // This also follows a pause, or a write during which Detach emptied the queue.
    if (FQueue.empty()) emit WritesDone();
  }
}
