// The copy shortcut's key rules on the server's time stamps: which sequences fire, and on
// which event.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shortcut/key_records.h"

namespace zarevo {
namespace {

// One event in the order of handle()'s arguments. What an event does depends on those before it,
// so a case is a whole sequence and not a single press.
struct Ev {
  Key key;
  bool released;
  std::uint32_t time;
};

constexpr Key L = Key::LeftControl;
constexpr Key C = Key::C;
constexpr Key O = Key::Other;
constexpr bool down = false;
constexpr bool up = true;

// The list in fires must match exactly: a fire one event too early or a second fire fails the case
// just as a missing one does. An empty list means that the sequence must never fire.
struct Case {
  const char* name;
  std::vector<Ev> events;
  std::vector<std::size_t> fires;  // indices of the events that fire
};

// The gap runs from one C press to the next, not from the release. With start 1000 and gap 599 the
// presses are at 1010 and 1609, and the second is the event with index 3. Passing O as control
// keeps the timing and changes only the held key.
std::vector<Ev> copy_twice(std::uint32_t start, std::uint32_t gap, Key control = L) {
  return {{control, down, start}, {C, down, start + 10}, {C, up, start + 20}, {C, down, start + 10 + gap}};
}

// Indices in fires count through the joined list, so those of b shift by the size of a: three
// events before copy_twice() move its firing press from 3 to 6.
std::vector<Ev> join(std::vector<Ev> a, const std::vector<Ev>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(KeyRecords, SequencesFireOnlyWhereTheRulesSay) {
  // The first C press lands 290 ms below the largest 32-bit value. With a gap of 500 the second
  // press wraps to 209, yet the unsigned difference is still 500 and the case fires; with 600 it
  // does not.
  const std::uint32_t near_wrap = 0xFFFFFFFFu - 300;
  const std::vector<Case> cases = {
      {"599 ms between the C presses", copy_twice(1000, 599), {3}},
      {"600 ms between the C presses", copy_twice(1000, 600), {}},
      {"right Control is another key", copy_twice(1000, 100, O), {}},
      {"the server clock wraps between the presses", copy_twice(near_wrap, 500), {3}},
      {"the server clock wraps and 600 ms pass", copy_twice(near_wrap, 600), {}},
      {"a time stamp that goes back counts as none",
       {{L, down, 5000}, {C, down, 5000}, {C, up, 5001}, {C, down, 4000}},
       {3}},
      {"a third C while Control is held does not fire again",
       join(copy_twice(1000, 100), {{C, up, 1120}, {C, down, 1130}}),
       {3}},
      {"Control released between the C presses",
       {{L, down, 0}, {C, down, 10}, {C, up, 20}, {L, up, 30}, {L, down, 40}, {C, down, 50}},
       {}},
      {"Control released and the sequence started again",
       join({{L, down, 0}, {C, down, 10}, {L, up, 15}}, copy_twice(100, 100)),
       {6}},
      {"Shift between the two presses",
       {{L, down, 0}, {C, down, 10}, {C, up, 20}, {O, down, 30}, {O, up, 40}, {C, down, 50}},
       {}},
      {"another key's release between the presses is nothing",
       {{O, down, 0}, {L, down, 5}, {C, down, 10}, {O, up, 15}, {C, up, 20}, {C, down, 50}},
       {5}},
      {"Control auto-repeat as presses alone",
       {{L, down, 0},
        {L, down, 500},
        {L, down, 530},
        {L, down, 560},
        {L, down, 590},
        {C, down, 600},
        {C, up, 610},
        {C, down, 620}},
       {7}},
      {"Control auto-repeat as release and press at one time stamp",
       {{L, down, 0},
        {L, up, 500},
        {L, down, 500},
        {L, up, 530},
        {L, down, 530},
        {C, down, 600},
        {C, up, 610},
        {C, down, 620}},
       {7}},
      {"a real Control release and a later press still clear",
       {{L, down, 0}, {C, down, 10}, {C, up, 20}, {L, up, 25}, {L, down, 26}, {C, down, 30}},
       {}},
      {"C held until it repeats as presses alone",
       {{L, down, 0}, {C, down, 10}, {C, down, 510}, {C, down, 540}, {C, up, 560}, {C, down, 580}},
       {}},
      {"C held until it repeats as release and press pairs",
       {{L, down, 0},
        {C, down, 10},
        {C, up, 510},
        {C, down, 510},
        {C, up, 540},
        {C, down, 540},
        {C, up, 560},
        {C, down, 580}},
       {}},
      {"a quick double press while Control repeats",
       {{L, down, 0}, {L, up, 500}, {L, down, 500}, {C, down, 510}, {C, up, 520}, {C, down, 530}},
       {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own records, since keys left from the case before would become part of
    // the next sequence.
    KeyRecords records;
    std::vector<std::size_t> fires;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      if (records.handle(c.events[i].key, c.events[i].released, c.events[i].time)) fires.push_back(i);
    }
    EXPECT_EQ(fires, c.fires);
  }
}

// Seven presses go in, at times 0 to 6, and those at 3, 4, 5 and 6 stay, oldest first. Repeated
// presses of Other are not merged: each takes a place and pushes out the oldest.
TEST(KeyRecords, OnlyTheLastFourAreKept) {
  KeyRecords records;
  for (std::uint32_t t = 0; t < 6; ++t) records.handle(Key::Other, false, t);
  records.handle(Key::C, false, 6);
  const auto kept = records.records();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept.front().time, 3u);
  EXPECT_EQ(kept.back().key, Key::C);
  EXPECT_EQ(kept.back().time, 6u);
}

}  // namespace
}  // namespace zarevo
