// Multiplexer: the COM class behind IMultiplexer. It owns the feed slots and the binding of the
// JPEG primitives. Changes of source and deletions are only marked by the client's calls and
// completed by Tidy on the client's thread once the slot's worker is idle or has ended. So that
// this never waits for a camera that hangs or drips, the marking calls end the fetch the worker
// waits in, and Tidy ends it again for a fetch that had only just begun.
//
// Slot ids index m_slots; an empty entry is a free id. CreateFeed takes the last free id below
// 256, else appends; Tidy drops empty entries from the end. The final release shuts every slot
// down, unloads the primitives and ends the process with exit code 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/multiplexer.h"
#include "multiplexer/feed_slot.h"

class Multiplexer : public com::Object<Multiplexer, com::DispatchImpl<IMultiplexer, &DescribeIMultiplexer>> {
 public:
  Multiplexer();
  ~Multiplexer();

  HRESULT CreateFeed(VARIANT* FeedSource, SHORT* SlotID, LONG hWnd, LONG UTime, LONG Paused) override;
  HRESULT DeleteFeed(SHORT SlotID) override;
  HRESULT ChangeFeedSource(VARIANT* FeedSource, SHORT SlotID) override;
  HRESULT ChangeFeedInterval(SHORT SlotID, LONG Interval) override;
  HRESULT ForceRefresh(SHORT SlotID) override;
  HRESULT SetDrawPause(SHORT SlotID, LONG Val) override;
  HRESULT SetMaintainAspectRatio(SHORT SlotID, LONG Val) override;
  HRESULT SetFeedPaused(SHORT SlotID, LONG Val) override;
  HRESULT Tidy() override;
  HRESULT Shutdown() override;
  HRESULT get_GrabDone(SHORT SlotID, LONG* pVal) override;
  HRESULT get_StubSanity(SHORT* pVal) override;

 private:
  // The live slot with this id, or null.
  FeedSlot* Slot(SHORT slotId) const;
  std::int32_t ChooseIndex();
  // Calls visit(index, slot) for each live slot in id order; visit may free the slot it is given.
  template <class Visit>
  void ForEachSlot(Visit visit) {
    for (std::int32_t i = 0; i < m_nSlotCount; ++i) {
      if (FeedSlot* slot = m_slots[static_cast<std::size_t>(i)].get()) visit(i, *slot);
    }
  }
  void FreeSlot(std::int32_t index);
  // Re-registers the slot's source with its pending value; false when the URL mutex stays busy.
  bool ApplySourceChange(FeedSlot& slot);

  std::vector<std::unique_ptr<FeedSlot>> m_slots;
  std::int32_t m_nSlotCount = 0;
  std::unique_ptr<IppJpegStub> m_pStub;
};
