// The serial link's two threads, so that the window never waits for the board: a reader
// that runs each receive poll (and watches for a hang-up between polls) and a writer that
// sends the queued commands, with their pauses, in the order they were queued. Both report
// to the window's thread through queued signals.
//
// The window opens and closes the link only between Detach and Attach, when neither
// thread touches it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "SerialLink.h"

class TSerialWorker : public QObject {
  Q_OBJECT
public:
  explicit TSerialWorker(TSerialLink& aLink, QObject* aParent = nullptr);
  ~TSerialWorker() override;  // stops and joins both threads
  TSerialWorker(const TSerialWorker&) = delete;
  TSerialWorker& operator=(const TSerialWorker&) = delete;

  // --- reading ---
  // One receive poll: a read of up to 80 bytes or the read time-out; while reads come back
  // full, the next follows at once. Ignored while a poll runs (the poll stays the same).
  void RequestRead();
  // Ends a poll in progress at once; what it had read is still reported.
  void CancelRead();
  bool IsReading() const;

  // --- writing ---
  // Queues bytes, or a pause of the writer (through the platform's pause).
  void Write(std::string aBytes);
  void Pause(uint32_t aMilliseconds);
  // Nothing queued and nothing being written.
  bool IsWriterIdle() const;
  // Bytes handed to the link so far (since construction).
  uint64_t BytesSent() const { return FBytesSent.load(); }

  // --- around opening and closing the link ---
  // Both threads let go of the link: a read ends at once, a write in progress is finished
  // (it is bounded by the write time-out), queued writes are dropped.
  void Detach();
  // The link is open again: the reader watches it for a hang-up.
  void Attach();

signals:
  void Received(const QByteArray& aBytes);
  void HungUp();
  // The write queue ran empty.
  void WritesDone();

private:
  struct TWriteItem {
    std::string Bytes;  // empty: a pause
    uint32_t PauseMs = 0;
  };
  enum class TReaderState { Parked, Watching, Reading };

  void ReaderLoop();
  void WriterLoop();

  TSerialLink& FLink;
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  bool FStop = false;
  bool FAttached = false;
  bool FReadRequested = false;
  bool FHangUpSeen = false;  // reported once; the reader then waits for Attach
  TReaderState FReaderState = TReaderState::Parked;
  std::deque<TWriteItem> FQueue;
  bool FWriting = false;
  std::atomic<uint64_t> FBytesSent{0};
  std::thread FReader;
  std::thread FWriter;
};
