// The default work list's templates, in the order their outputs are written,
// as the driver's tests and the end-to-end tests expect them.
#pragma once

#include <string>
#include <vector>

namespace tessel {

inline const std::vector<std::string> kDefaultTemplates = {"AlgClass.i3",
                                                           "AlgClass.m3",
                                                           "ViewClass.i3",
                                                           "ViewClass.m3",
                                                           "IE.i3",
                                                           "IE.m3",
                                                           "DataView.i3",
                                                           "DataView.m3",
                                                           "TranscriptView.i3",
                                                           "TranscriptView.m3",
                                                           "TranscriptView.lay",
                                                           "EventData.lay"};

}  // namespace tessel
