/*
 * Gives the multiplexer's interface and type library as static tables, which let Automation
 * clients reach members by name or number. The library's table takes in the interface's table by
 * calling its function, and both are built once, on first use, then shared by reference for the
 * rest of the module's life.
 */
#include "interfaces/multiplexer.h"

const com::InterfaceDescription& DescribeIMultiplexer() {
  // The DISPIDs are literals and skip 2: CreateFeed is 1 and DeleteFeed is 3. Clients may have
  // stored these numbers, so closing the gap would send their calls to the wrong member. Parameter
  // names follow the declaration's order, which varies: SlotID is second in ChangeFeedSource but
  // first in ChangeFeedInterval.
  static const com::InterfaceDescription description{
      IID_IMultiplexer,
      "IMultiplexer",
      "IMultiplexer Interface",
      {
          com::Method<&IMultiplexer::CreateFeed>(1, "CreateFeed", "method CreateFeed",
                                                 {"FeedSource", "SlotID", "hWnd", "UTime", "Paused"}),
          com::Method<&IMultiplexer::DeleteFeed>(3, "DeleteFeed", "method DeleteFeed", {"SlotID"}),
          com::Method<&IMultiplexer::ChangeFeedSource>(4, "ChangeFeedSource", "method ChangeFeedSource",
                                                       {"FeedSource", "SlotID"}),
          com::Method<&IMultiplexer::ChangeFeedInterval>(5, "ChangeFeedInterval", "method ChangeFeedInterval",
                                                         {"SlotID", "Interval"}),
          com::Method<&IMultiplexer::ForceRefresh>(6, "ForceRefresh", "method ForceRefresh", {"SlotID"}),
          com::Method<&IMultiplexer::SetDrawPause>(7, "SetDrawPause", "method SetDrawPause", {"SlotID", "Val"}),
          com::Method<&IMultiplexer::SetMaintainAspectRatio>(8, "SetMaintainAspectRatio",
                                                             "method SetMaintainAspectRatio", {"SlotID", "Val"}),
          com::Method<&IMultiplexer::SetFeedPaused>(9, "SetFeedPaused", "method SetFeedPaused", {"SlotID", "Val"}),
          com::Method<&IMultiplexer::Tidy>(10, "Tidy", "method Tidy"),
          com::Method<&IMultiplexer::Shutdown>(11, "Shutdown", "method Shutdown"),
          com::PropertyGet<&IMultiplexer::get_GrabDone>(12, "GrabDone", "property GrabDone", {"SlotID", "pVal"}),
          com::PropertyGet<&IMultiplexer::get_StubSanity>(13, "StubSanity", "property StubSanity", {"pVal"}),
      }};
  return description;
}

const com::TypeLibraryDescription& DescribeTessellorLibrary() {
  // The IID in the class entry must stay that of the interface described just above it.
  static const com::TypeLibraryDescription library{
      LIBID_TESSELLORLib,
      1,
      0,
      "TESSELLORLib",
      "Tessellor 1.0 Type Library",
      {DescribeIMultiplexer()},
      {{CLSID_Multiplexer, "Multiplexer", "Multiplexer Class", {IID_IMultiplexer}}},
  };
  return library;
}
