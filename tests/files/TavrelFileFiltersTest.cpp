/*
 * Checks how texts of alternating names and mask lists, parted by "|", become a filter list, and
 * how names and URLs are matched against such texts or against a single mask.
 */
#include <gtest/gtest.h>

#include "files/TavrelFileFilters.h"

using namespace tavrel;

TEST(FileFilters, ParsesFilterTexts) {
  TFileFilterList L;
  L.AddFiltersFromString("*Images|*.png;*.jpg|All Files|*");
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Items(0).Name, "Images");
  EXPECT_EQ(L.Items(0).Patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
  EXPECT_EQ(L.Items(1).Name, "All Files");
  EXPECT_EQ(L.Items(1).Patterns, std::vector<std::string>{"*"});
  EXPECT_EQ(L.DefaultFilter, 0);

  TFileFilterList M;
  M.AddFiltersFromString("*A|*.a|*B|*.b;;|Trailing");  // the trailing name has no pattern part
  ASSERT_EQ(M.Count(), 2);
  EXPECT_EQ(M.DefaultFilter, 1);  // the later "*" wins
  // Empty parts between semicolons are kept: "*.b;;" gives three patterns, the last two empty.
  EXPECT_EQ(M.Items(1).Patterns, (std::vector<std::string>{"*.b", "", ""}));
  M.AddFilter("C", {"*.c"});
  EXPECT_EQ(M.Items(2).Name, "C");
}

TEST(FileFilters, Matches) {
  // A filter that takes everything, "*" or "*.*", does not count as a match. Otherwise Images,
  // which ends in "All Files|*", would accept image.png.gz below.
  EXPECT_FALSE(TFileFilterList::Matches("All Files|*", "file:///x/image.png"));
  EXPECT_FALSE(TFileFilterList::Matches("All|*.*", "image.png"));
  const std::string Images = "Images|*.PNG;*.jp?g|All Files|*";
  EXPECT_TRUE(TFileFilterList::Matches(Images, "file:///x/image.png"));
  EXPECT_TRUE(TFileFilterList::Matches(Images, "http://example.com/a/photo.JPEG"));
  EXPECT_FALSE(TFileFilterList::Matches(Images, "image.png.gz"));
  EXPECT_FALSE(TFileFilterList::Matches(Images, "photo.jpg"));  // "?" needs a character
  // Only the part after the last slash is compared, so the .png of a folder does not count.
  EXPECT_FALSE(TFileFilterList::Matches("Images|*.png", "file:///dir.png/readme"));
  EXPECT_TRUE(WildcardMatches("abc", "a**c", false));
  EXPECT_FALSE(WildcardMatches("abc", "", false));
  EXPECT_FALSE(WildcardMatches("ABC", "abc", false));
  EXPECT_TRUE(WildcardMatches("", "*", false));
  // A long mask of stars against a long name ends quickly.
  EXPECT_FALSE(WildcardMatches(std::string(5000, 'a'), std::string(100, '*') + "b", false));
}
