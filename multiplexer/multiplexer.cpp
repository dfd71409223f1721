#include "multiplexer/multiplexer.h"

#include <new>

#include "platform/kernel/kernel.h"

namespace {

constexpr DWORD kUrlMutexWaitMs = 500;
constexpr DWORD kReleaseSettleMs = 10;
constexpr std::int32_t kReusableIdLimit = 256;
// What StubSanity reports when there is no binding at all: the last step, as if nothing was found.
constexpr SHORT kNothingBound = 29;

// Clients may pass any non-zero number for true, such as -1; the flags hold exactly TRUE or FALSE.
BOOL AsBool(LONG value) { return value != 0 ? TRUE : FALSE; }

}  // namespace

Multiplexer::Multiplexer() : m_pStub(new (std::nothrow) IppJpegStub()) {}

// The slots go first because each was given the bare stub pointer and does not own it; the
// primitives may be unloaded only when no worker is left to call them.
Multiplexer::~Multiplexer() {
  Shutdown();
  if (m_pStub) m_pStub->Unload();
  m_pStub.reset();
  // The host process ends with its multiplexer.
  ExitProcess(0);
}

FeedSlot* Multiplexer::Slot(SHORT slotId) const {
  if (slotId < 0 || slotId >= m_nSlotCount) return nullptr;
  return m_slots[static_cast<std::size_t>(slotId)].get();
}

// Searches from the highest id down: with four entries of which 1 and 3 are free, it returns 3. A
// free entry at 256 or above ends the search, and the new id is appended.
std::int32_t Multiplexer::ChooseIndex() {
  for (std::int32_t i = m_nSlotCount - 1; i >= 0; --i) {
    if (!m_slots[static_cast<std::size_t>(i)]) {
      if (i < kReusableIdLimit) return i;
      break;
    }
  }
  // The count rises only after the append has succeeded, so a bad_alloc leaves it equal to the
  // vector's size.
  m_slots.emplace_back();
  return m_nSlotCount++;
}

HRESULT Multiplexer::CreateFeed(VARIANT* FeedSource, SHORT* SlotID, LONG hWnd, LONG UTime, LONG Paused) {
  com::ModuleStateGuard guard(com::CurrentModule());
  if (SlotID == nullptr) return E_POINTER;

  IKRImgSource_HTTP* source = nullptr;
  // Starts as failed, so that without a source object the test further down leaves m_bSourceOk
  // unset.
  LONG status = StatusFailed;
  if (SUCCEEDED(CoCreateInstance(CLSID_KRImgSource_HTTP, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                 IID_IKRImgSource_HTTP, reinterpret_cast<void**>(&source)))) {
    source->Initialise();
    source->RegisterFeed(FeedSource);
    source->get_StatusCode(&status);
  }
  // Without a source (its class is not registered) the slot still comes to life and shows
  // "No Feed Configured", because every client expects a slot id back.

  std::unique_ptr<FeedSlot> slot;
  std::int32_t index = 0;
  try {
    // The chosen entry stays empty until the finished slot is moved in, so lookups and walks over
    // the slots pass it by.
    index = ChooseIndex();
    slot = std::make_unique<FeedSlot>(m_pStub.get(), index);
  } catch (const std::bad_alloc&) {
    if (source != nullptr) source->Release();
    Tidy();  // drops an entry appended for the slot that could not be made
    return E_OUTOFMEMORY;
  }
  // Holds the worker back while the slot is filled in, since Start runs before m_pSource and
  // m_nIndex are set.
  slot->m_bActive = FALSE;
  slot->m_bStop = FALSE;
  slot->m_bPaused = AsBool(Paused);
  slot->m_bAwaitingStatus = TRUE;
  slot->m_bDeleteRequested = FALSE;
  slot->m_bChangePending = FALSE;
  ResetEvent(slot->m_hURLReadyEvent);
  slot->m_lGrabDone = 0;
  slot->m_hWnd = static_cast<HWND>(hWnd);
  slot->m_lInterval = UTime;
  if (FeedSource != nullptr && status < StatusFailed) slot->m_bSourceOk = TRUE;
  slot->Start();
  // The slot takes over the reference from CoCreateInstance; FreeSlot releases it.
  slot->m_pSource = source;
  slot->m_nIndex = index;
  slot->m_bActive = TRUE;  // last: everything the worker reads is in place
  m_slots[static_cast<std::size_t>(index)] = std::move(slot);
  *SlotID = static_cast<SHORT>(index);
  return S_OK;
}

HRESULT Multiplexer::DeleteFeed(SHORT SlotID) {
  com::ModuleStateGuard guard(com::CurrentModule());
  if (FeedSlot* slot = Slot(SlotID)) {
    slot->m_bDeleteRequested = TRUE;
    slot->m_bStop = TRUE;
    slot->EndFetch();  // the worker ends without waiting for its camera
  }
  return S_OK;
}

HRESULT Multiplexer::ChangeFeedSource(VARIANT* FeedSource, SHORT SlotID) {
  com::ModuleStateGuard guard(com::CurrentModule());
  FeedSlot* slot = Slot(SlotID);
  if (slot == nullptr) return S_OK;
  ResetEvent(slot->m_hURLReadyEvent);
  slot->m_bChangePending = TRUE;
  slot->m_lGrabDone = 0;
  slot->m_bActive = FALSE;  // grabbing stops after the worker's current turn
  slot->EndFetch();         // which need not wait for the old camera
  if (WaitForSingleObject(slot->m_hURLMutex, kUrlMutexWaitMs) == WAIT_OBJECT_0) {
    // A null FeedSource counts as an empty value, handed to the image source like any other.
    if (FeedSource != nullptr) {
      VariantCopy(&slot->m_varPendingSource, FeedSource);
    } else {
      VariantClear(&slot->m_varPendingSource);
    }
    ReleaseMutex(slot->m_hURLMutex);
  }
  return S_OK;
}

HRESULT Multiplexer::ChangeFeedInterval(SHORT SlotID, LONG Interval) {
  com::ModuleStateGuard guard(com::CurrentModule());
  if (FeedSlot* slot = Slot(SlotID)) slot->m_lInterval = Interval;
  return S_OK;
}

HRESULT Multiplexer::ForceRefresh(SHORT SlotID) {
  com::ModuleStateGuard guard(com::CurrentModule());
  if (FeedSlot* slot = Slot(SlotID)) slot->Draw();
  return S_OK;
}

HRESULT Multiplexer::SetDrawPause(SHORT SlotID, LONG Val) {
  com::ModuleStateGuard guard(com::CurrentModule());
  if (FeedSlot* slot = Slot(SlotID)) slot->m_bDrawPause = AsBool(Val);
  return S_OK;
}

HRESULT Multiplexer::SetMaintainAspectRatio(SHORT SlotID, LONG Val) {
  com::ModuleStateGuard guard(com::CurrentModule());
  if (FeedSlot* slot = Slot(SlotID)) slot->m_bMaintainAspect = AsBool(Val);
  return S_OK;
}

HRESULT Multiplexer::SetFeedPaused(SHORT SlotID, LONG Val) {
  com::ModuleStateGuard guard(com::CurrentModule());
  if (FeedSlot* slot = Slot(SlotID)) slot->m_bPaused = AsBool(Val);
  return S_OK;
}

// Call this only once the slot's worker has ended, since the source is released at once. The
// vector entry is emptied but not erased, because erasing it would shift the ids of the slots
// behind it.
void Multiplexer::FreeSlot(std::int32_t index) {
  std::unique_ptr<FeedSlot>& entry = m_slots[static_cast<std::size_t>(index)];
  if (entry->m_pSource != nullptr) entry->m_pSource->Release();
  entry->m_pSource = nullptr;
  Sleep(kReleaseSettleMs);
  entry->Teardown();
  entry.reset();
}

bool Multiplexer::ApplySourceChange(FeedSlot& slot) {
  if (WaitForSingleObject(slot.m_hURLMutex, kUrlMutexWaitMs) != WAIT_OBJECT_0) return false;
  IKRImgSource_HTTP* source = slot.m_pSource;
  // Only a registration that succeeded is undone.
  if (source != nullptr && slot.m_bSourceOk) source->UnregisterFeed();
  slot.m_bSourceOk = FALSE;
  slot.m_bDecodedOk = FALSE;
  if (source != nullptr) source->Initialise();
  // The value is moved to a local so that the mutex is free again before RegisterFeed, and
  // ChangeFeedSource need not wait for the registration.
  VARIANT pending;
  VariantInit(&pending);
  VariantCopy(&pending, &slot.m_varPendingSource);
  VariantClear(&slot.m_varPendingSource);
  ReleaseMutex(slot.m_hURLMutex);

  LONG status = StatusFailed;
  if (source != nullptr) {
    source->RegisterFeed(&pending);
    source->get_StatusCode(&status);
  }
  VariantClear(&pending);
  if (status < StatusFailed) slot.m_bSourceOk = TRUE;
  slot.m_bAwaitingStatus = TRUE;
  slot.m_lGrabDone = 0;
  slot.m_bChangePending = FALSE;
  ResetEvent(slot.m_hURLReadyEvent);
  slot.m_bActive = TRUE;  // last
  return true;
}

HRESULT Multiplexer::Tidy() {
  com::ModuleStateGuard guard(com::CurrentModule());
  ForEachSlot([this](std::int32_t index, FeedSlot& slot) {
    if (slot.m_bDeleteRequested && slot.WorkerEnded()) {
      FreeSlot(index);
    } else if (slot.m_bChangePending && WaitForSingleObject(slot.m_hURLReadyEvent, 0) == WAIT_OBJECT_0) {
      ApplySourceChange(slot);  // a busy URL mutex leaves the change for a later Tidy
    } else if (slot.m_bDeleteRequested || slot.m_bChangePending) {
      slot.EndFetch();  // a fetch that had just begun when the slot was marked
    }
  });
  while (m_nSlotCount > 0 && !m_slots.back()) {
    m_slots.pop_back();
    --m_nSlotCount;
  }
  return S_OK;
}

HRESULT Multiplexer::Shutdown() {
  com::ModuleStateGuard guard(com::CurrentModule());
  ForEachSlot([this](std::int32_t index, FeedSlot& slot) {
    // Otherwise Tidy could register a new source on a slot whose worker is still on its way out.
    slot.m_bChangePending = FALSE;
    if (!slot.m_bDeleteRequested) DeleteFeed(static_cast<SHORT>(index));
  });
  // The count reaches zero only when each worker has ended and its slot is freed, so this blocks
  // until then; Sleep(0) yields the processor between rounds.
  while (m_nSlotCount > 0) {
    Tidy();
    Sleep(0);
  }
  return S_OK;
}

HRESULT Multiplexer::get_GrabDone(SHORT SlotID, LONG* pVal) {
  com::ModuleStateGuard guard(com::CurrentModule());
  FeedSlot* slot = Slot(SlotID);
  // The id is checked before the pointer, so an unknown id returns S_OK and leaves the output
  // untouched.
  if (slot == nullptr) return S_OK;
  if (pVal == nullptr) return E_POINTER;
  *pVal = slot->m_lGrabDone;
  return S_OK;
}

HRESULT Multiplexer::get_StubSanity(SHORT* pVal) {
  com::ModuleStateGuard guard(com::CurrentModule());
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_pStub ? m_pStub->Stage() : kNothingBound;
  return S_OK;
}
