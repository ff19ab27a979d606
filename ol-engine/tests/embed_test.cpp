/*
 * Checks that the embedded bytes match embed_sample.bin, read from the working directory, in size
 * and content, and that a zero byte follows them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "embed.h"

OL_EMBED_DECLARE(embed_sample)

TEST(Embed, BytesEqualTheSourceFile) {
  std::ifstream f("embed_sample.bin", std::ios::binary);
  ASSERT_TRUE(f) << "run from ol-engine/tests";
  std::string disk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Embedded e = OL_EMBEDDED(embed_sample);
  ASSERT_EQ(e.size, disk.size());
  EXPECT_EQ(e.text(), disk);
  EXPECT_EQ(e.data[e.size], 0) << "a NUL follows the bytes";
}
