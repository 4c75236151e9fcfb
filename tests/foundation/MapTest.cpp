/*
 * Checks TRKMap with RKString keys against RKString or int* values. A put never replaces an
 * existing key. A get that misses leaves its out argument alone. The walk with moveFirst/moveNext
 * visits keys in unsigned byte order and keeps a defined cursor while entries are removed during
 * the walk. The helpers keys() and text() turn a walk into a vector of std::string so a whole
 * order can be compared at once, and nullKey() gives a key whose data is null. Copies, assignments
 * and clones are checked to be independent, and pointer values are handed back without being
 * freed.
 */
#include <TRKMap.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RKSDK;

namespace {

typedef TRKMap<RKString, RKString> StringMap;

// A null data pointer becomes "<null>", so expected vectors can tell a null key from the empty key
// "".
std::string text(const RKString& s) { return s.data ? std::string(s.data, s.length) : std::string("<null>"); }

std::vector<std::string> keys(StringMap& m) {
  std::vector<std::string> out;
  // Walks with the map's own cursor, so the cursor is left at the end. On an empty map moveFirst
  // answers 0 and nothing is pushed.
  for (int more = m.moveFirst(); more; more = m.moveNext()) out.push_back(text(m.getCurrentKey()));
  return out;
}

// Trimming a text made only of whitespace leaves data null, which gives a key that differs from
// "".
RKString nullKey() {
  RKString s(" ");
  s.trimRight();
  return s;
}

}  // namespace

TEST(MapLookup, PutNeverOverwrites) {
  StringMap m;
  EXPECT_EQ(m.isEmpty(), 1);
  EXPECT_EQ(m.put(RKString("a"), RKString("1")), 1);
  // The second put of "a" answers 0, and the value stays "1", as the get below shows.
  EXPECT_EQ(m.put(RKString("a"), RKString("2")), 0);
  RKString out("untouched");
  EXPECT_EQ(m.get(RKString("a"), out), 1);
  EXPECT_STREQ(out.data, "1");
  EXPECT_EQ(m.getCount(), 1u);
  EXPECT_EQ(m.isEmpty(), 0);
  RKString missing("untouched");
  // A miss answers 0 and does not write to missing, so it still reads "untouched".
  EXPECT_EQ(m.get(RKString("b"), missing), 0);
  EXPECT_STREQ(missing.data, "untouched");
  EXPECT_EQ(m.containsKey(RKString("a")), 1);
  // Keys are compared byte for byte, so case matters.
  EXPECT_EQ(m.containsKey(RKString("A")), 0);
}

TEST(MapLookup, ContainsValueComparesContents) {
  StringMap m;
  m.put(RKString("k1"), RKString("same"));
  // probe is built by append, so it lives in a different buffer from the stored value; a match
  // proves containsValue compares contents.
  RKString probe("sa");
  probe.append("me");
  EXPECT_EQ(m.containsValue(probe), 1);
  EXPECT_EQ(m.containsValue(RKString("Same")), 0);
  TRKMap<RKString, int*> p;
  int a = 1, b = 1;
  p.put(RKString("x"), &a);
  EXPECT_EQ(p.containsValue(&a), 1);
  EXPECT_EQ(p.containsValue(&b), 0);  // pointers compare by address
}

TEST(MapLookup, NullKeyAndEmptyKeyDiffer) {
  StringMap m;
  EXPECT_EQ(m.put(RKString(""), RKString("empty")), 1);
  EXPECT_EQ(m.put(nullKey(), RKString("null")), 1);
  EXPECT_EQ(m.put(RKString("a"), RKString("a")), 1);
  EXPECT_EQ(m.getCount(), 3u);
  // The null key sorts before the empty key, and the empty key sorts before "a".
  EXPECT_EQ(keys(m), (std::vector<std::string>{"<null>", "", "a"}));
  RKString v;
  EXPECT_EQ(m.get(nullKey(), v), 1);
  EXPECT_STREQ(v.data, "null");
  // A default RKString has data "" rather than null, so it finds the empty-key entry.
  EXPECT_EQ(m.get(RKString(), v), 1);
  EXPECT_STREQ(v.data, "empty");
}

TEST(MapWalk, VisitsKeysInByteOrder) {
  StringMap m;
  for (const char* k : {"b", "a", "c", "ab", "\xD6\xD0", "B"}) m.put(RKString(k), RKString(k));
  // "B" (0x42) comes before "a" (0x61), "a" before its extension "ab", and the key whose bytes are
  // above 0x7F comes last, so bytes compare unsigned.
  EXPECT_EQ(keys(m), (std::vector<std::string>{"B", "a", "ab", "b", "c", "\xD6\xD0"}));
  EXPECT_EQ(m.moveNext(), 0);  // at the end
  // Past the end, the current key and value read as empty texts.
  EXPECT_STREQ(m.getCurrentKey().data, "");
  EXPECT_STREQ(m.getCurrentValue().data, "");
}

TEST(MapWalk, EmptyMap) {
  StringMap m;
  EXPECT_EQ(m.moveFirst(), 0);
  EXPECT_EQ(m.moveNext(), 0);
  EXPECT_STREQ(m.getCurrentKey().data, "");
  TRKMap<RKString, int*> p;
  // For pointer values, the end of the walk and a removal that misses both answer nullptr.
  EXPECT_EQ(p.getCurrentValue(), nullptr);
  EXPECT_EQ(p.remove(RKString("x")), nullptr);
}

TEST(MapWalk, RemovingEachCurrentEntryVisitsAllOnce) {
  StringMap m;
  for (const char* k : {"d", "b", "a", "c"}) m.put(RKString(k), RKString(k));
  std::vector<std::string> seen;
  for (int more = m.moveFirst(); more; more = m.moveNext()) {
    RKString key = m.getCurrentKey();
    seen.push_back(text(key));
    // remove hands back the removed value. Each key seen once shows that moveNext after removing
    // the current entry lands on the entry that followed it.
    EXPECT_STREQ(m.remove(key).data, key.data);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(m.getCount(), 0u);
  EXPECT_EQ(m.isEmpty(), 1);
}

TEST(MapWalk, RemovingEveryOtherEntry) {
  StringMap m;
  for (const char* k : {"a", "b", "c", "d", "e"}) m.put(RKString(k), RKString(k));
  std::vector<std::string> seen;
  bool drop = true;
  for (int more = m.moveFirst(); more; more = m.moveNext()) {
    RKString key = m.getCurrentKey();
    seen.push_back(text(key));
    // Removing a, c and e as they are visited still lets the walk reach every key, and only b and
    // d remain.
    if (drop) m.remove(key);
    drop = !drop;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(keys(m), (std::vector<std::string>{"b", "d"}));
}

TEST(MapWalk, RemoveOfAbsentKeyHoldsTheNextStep) {
  StringMap m;
  for (const char* k : {"a", "b", "c"}) m.put(RKString(k), RKString(k));
  m.moveFirst();
  EXPECT_STREQ(m.remove(RKString("zz")).data, "");
  // After a remove that missed, the next moveNext answers 1 without moving.
  EXPECT_EQ(m.moveNext(), 1);  // stays on a
  EXPECT_STREQ(m.getCurrentKey().data, "a");
  EXPECT_EQ(m.moveNext(), 1);
  EXPECT_STREQ(m.getCurrentKey().data, "b");
  m.remove(RKString("zz"));
  // moveFirst also clears the pending hold, so the following moveNext goes from a to b as usual.
  EXPECT_EQ(m.moveFirst(), 1);  // clears the flag
  EXPECT_EQ(m.moveNext(), 1);
  EXPECT_STREQ(m.getCurrentKey().data, "b");
}

TEST(MapWalk, RemoveOfAnotherKeyMovesIterator) {
  StringMap m;
  for (const char* k : {"a", "b", "c", "d"}) m.put(RKString(k), RKString(k));
  m.moveFirst();
  // Removing "b" while the cursor is on "a" moves the cursor to "c", the entry after the removed
  // one, and the next moveNext stays there.
  EXPECT_STREQ(m.remove(RKString("b")).data, "b");
  EXPECT_STREQ(m.getCurrentKey().data, "c");
  EXPECT_EQ(m.moveNext(), 1);
  EXPECT_STREQ(m.getCurrentKey().data, "c");
  m.remove(RKString("d"));  // the last entry: the iterator goes to the end
  EXPECT_STREQ(m.getCurrentKey().data, "");
  EXPECT_EQ(m.moveNext(), 0);
  // Once at the end, repeated moveNext calls keep answering 0.
  EXPECT_EQ(m.moveNext(), 0);
}

TEST(MapWalk, RemoveAll) {
  StringMap m;
  m.put(RKString("a"), RKString("1"));
  m.moveFirst();
  // removeAll answers 1 and leaves the cursor at the end, and the key "a" can then be put again.
  EXPECT_EQ(m.removeAll(), 1);
  EXPECT_EQ(m.getCount(), 0u);
  EXPECT_EQ(m.moveNext(), 0);
  EXPECT_EQ(m.put(RKString("a"), RKString("2")), 1);
}

TEST(MapCopy, AssignmentCopiesAndWalksSource) {
  StringMap b;
  for (const char* k : {"x", "y"}) b.put(RKString(k), RKString(RKString("v") + k));
  StringMap a;
  a.put(RKString("old"), RKString("old"));
  // Assignment drops a's "old" entry and takes b's entries, walking b to do so.
  a = b;
  EXPECT_EQ(keys(a), (std::vector<std::string>{"x", "y"}));
  RKString v;
  a.get(RKString("y"), v);
  EXPECT_STREQ(v.data, "vy");
  EXPECT_STREQ(b.getCurrentKey().data, "");  // b's iterator ended at its end
  StringMap& itself = a;  // self-assignment on purpose, through a reference the compiler does not flag
  // Self-assignment must keep both entries rather than clear them first.
  a = itself;
  EXPECT_EQ(a.getCount(), 2u);
}

TEST(MapCopy, CopyAndCloneAreIndependent) {
  StringMap b;
  b.put(RKString("k"), RKString("v"));
  StringMap c(b);
  EXPECT_STREQ(c.getClassName(), "RKObject.TRKMap");
  EXPECT_STREQ(c.getCurrentKey().data, "");  // the copy's iterator stands at its end
  // c holds its own entries, so removing from b leaves c unchanged.
  b.remove(RKString("k"));
  EXPECT_EQ(c.containsKey(RKString("k")), 1);
  c.put(RKString("j"), RKString("w"));
  // clone returns an RKObject* that dynamic_casts back to the map type and holds both keys.
  RKObject* d = c.clone();
  ASSERT_NE(d, nullptr);
  StringMap* dm = dynamic_cast<StringMap*>(d);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(keys(*dm), (std::vector<std::string>{"j", "k"}));
  EXPECT_EQ(d->release(), 0u);
}

TEST(MapValues, PointerValuesAreNotOwned) {
  TRKMap<RKString, int*> m;
  int cls = 7;
  EXPECT_EQ(m.put(RKString("RKWindow"), &cls), 1);
  int* out = nullptr;
  EXPECT_EQ(m.get(RKString("RKWindow"), out), 1);
  EXPECT_EQ(out, &cls);
  // remove hands the stored pointer back and does not free it, so cls is still 7.
  EXPECT_EQ(m.remove(RKString("RKWindow")), &cls);
  EXPECT_EQ(m.getCount(), 0u);
  EXPECT_EQ(cls, 7);
}
