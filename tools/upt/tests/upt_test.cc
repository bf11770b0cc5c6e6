#include <gtest/gtest.h>
TEST(Upt, Placeholder) {}
