// The feed multiplexer's interface IMultiplexer, its class and its type library TESSELLORLib.
// The viewer creates one Multiplexer by CLSID and drives it from its one user-interface thread.
// Every member returns S_OK; a SlotID that names no live slot (such as the viewer's NoSlot, 256)
// is ignored. Booleans (Paused, Val) take any non-zero value as true.
#pragma once

#include "platform/com/com.h"

inline constexpr CLSID CLSID_Multiplexer = GuidFromString("{9C106A00-8152-4B4C-B343-5421BDFD4031}");
inline constexpr IID IID_IMultiplexer = GuidFromString("{BC8AC45D-CEBA-467D-B177-21D06B208929}");
inline constexpr GUID LIBID_TESSELLORLib = GuidFromString("{C6C2FE60-9848-4C4C-88BA-8B5F0BD9EFA4}");

struct IMultiplexer : IDispatch {
  // Creates a slot that paints the feed FeedSource (a VT_BSTR URL; NULL for none) into the window
  // hWnd every UTime ms, and writes its id through SlotID. The caller keeps FeedSource.
  virtual HRESULT CreateFeed(VARIANT* FeedSource, SHORT* SlotID, LONG hWnd, LONG UTime, LONG Paused) = 0;
  // Marks the slot for deletion and stops its worker; the next Tidy after the worker ended frees it.
  virtual HRESULT DeleteFeed(SHORT SlotID) = 0;
  // Marks a change of the slot's source; Tidy applies it once the worker is idle. The caller keeps FeedSource.
  virtual HRESULT ChangeFeedSource(VARIANT* FeedSource, SHORT SlotID) = 0;
  virtual HRESULT ChangeFeedInterval(SHORT SlotID, LONG Interval) = 0;
  // Repaints the slot's current picture now, on the caller's thread, without fetching.
  virtual HRESULT ForceRefresh(SHORT SlotID) = 0;
  virtual HRESULT SetDrawPause(SHORT SlotID, LONG Val) = 0;
  virtual HRESULT SetMaintainAspectRatio(SHORT SlotID, LONG Val) = 0;
  // Non-zero stops fetching once the source has answered a usable status.
  virtual HRESULT SetFeedPaused(SHORT SlotID, LONG Val) = 0;
  // Completes pending deletions and changes of source; call it regularly (the viewer: every 100 ms).
  virtual HRESULT Tidy() = 0;
  // Deletes every slot and returns once every worker has ended and every slot is freed.
  virtual HRESULT Shutdown() = 0;
  // 1 once the slot has fetched since its source was last set, else 0; unwritten for no slot.
  virtual HRESULT get_GrabDone(SHORT SlotID, LONG* pVal) = 0;
  // 0 when the JPEG primitives are bound, else the number of the last binding step that failed.
  virtual HRESULT get_StubSanity(SHORT* pVal) = 0;
};
ROVOVEZ_INTERFACE_IID(IMultiplexer, IID_IMultiplexer)

// The dispatch description of IMultiplexer and the library that holds it with the class.
// Defined in interfaces/multiplexer.cpp, which each module that needs them compiles.
const com::InterfaceDescription& DescribeIMultiplexer();
const com::TypeLibraryDescription& DescribeTessellorLibrary();
