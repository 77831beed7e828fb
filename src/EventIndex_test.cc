/*
 * Checks lookups by name and by position in an index of events. Each test lists name and style
 * pairs, has the helper turn them into a file of events in the same order, and builds the index
 * once that file is complete. Expected values are therefore positions in the list.
 */
#include "EventIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

using Style = EventStyle;

EventFile Events(const std::vector<std::pair<std::string_view, Style>>& list) {
  EventFile file;
  for (const auto& [name, style] : list) {
    EventFile::Event event;
    event.name = file.Keep(name);
    event.style = style;
    file.events.push_back(event);
  }
  return file;
}

// The first event of each style of a name, whether the name is repeated or
// not, and which events have an earlier one of their name.
TEST(EventIndex, FirstOfEachStyleAndEarlierOnes) {
  EventFile file = Events({{"A", Style::UpdateEvent},
                           {"B", Style::OutputEvent},
                           {"A", Style::OutputEvent},
                           {"A", Style::UpdateEvent},
                           {"C", Style::FeedbackEvent},
                           {"B", Style::OutputEvent},
                           {"A", Style::FeedbackEvent}});
  EventIndex index(file);
  using Firsts = EventIndex::Firsts;
  // The slots are output, update and feedback, in that order. A is an output first at 2, an update
  // first at 0 (the repeat at 3 doesn't count) and a feedback at 6; -1 marks a style the name
  // lacks.
  EXPECT_EQ(index.FirstOfEachStyle("A"), (Firsts{2, 0, 6}));
  EXPECT_EQ(index.FirstOfEachStyle("B"), (Firsts{1, -1, -1}));
  EXPECT_EQ(index.FirstOfEachStyle("C"), (Firsts{-1, -1, 4}));
  EXPECT_EQ(index.FirstOfEachStyle("D"), (Firsts{-1, -1, -1}));
  EXPECT_EQ(index.FirstOfEachStyle(""), (Firsts{-1, -1, -1}));
  // Style plays no part: event 2 counts as repeated although event 0 has another style.
  const bool earlier[] = {false, false, true, true, false, true, true};
  for (std::size_t i = 0; i < file.events.size(); ++i)
    EXPECT_EQ(index.HasEarlier(i), earlier[i]) << i;
}

// Many names, each twice, so that probes run past one another.
TEST(EventIndex, ManyNames) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("Event" + std::to_string(i));
  // The views point into the strings of names, so names must not grow from here on.
  std::vector<std::pair<std::string_view, Style>> list;
  for (const std::string& name : names) list.emplace_back(name, Style::OutputEvent);
  for (const std::string& name : names) list.emplace_back(name, Style::UpdateEvent);
  EventFile file = Events(list);
  EventIndex index(file);
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(index.FirstOfEachStyle(names[static_cast<std::size_t>(i)]),
              (EventIndex::Firsts{i, 3000 + i, -1}));
    EXPECT_FALSE(index.HasEarlier(static_cast<std::size_t>(i)));
    EXPECT_TRUE(index.HasEarlier(static_cast<std::size_t>(3000 + i)));
  }
}

}  // namespace
}  // namespace tessel
