/*
 * Exercises run-time loading against the system's math library: a bound function can be called,
 * while a missing library or function gives null and a reason that names it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(SharedLibrary, AFunctionOfALoadedLibraryCanBeCalled) {
  std::string reason;
  void* library = open_shared_library("libm.so.6", reason);
  ASSERT_NE(library, nullptr) << reason;
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(bind_shared_function(library, "cos", cosine, reason)) << reason;
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(open_shared_library("libm.so.6", reason), library);  // loaded once
}

TEST(SharedLibrary, AMissingLibraryIsAFailureThatNamesIt) {
  std::string reason;
  EXPECT_EQ(open_shared_library("libvesk-missing.so.7", reason), nullptr);
  // Without a text from the loader, the reason is the bare name, which passes too.
  EXPECT_NE(reason.find("libvesk-missing.so.7"), std::string::npos) << reason;
}

TEST(SharedLibrary, AMissingFunctionIsAFailureThatNamesIt) {
  std::string reason;
  void* library = open_shared_library("libm.so.6", reason);
  ASSERT_NE(library, nullptr) << reason;
  // Starts non-null, so that the null check below proves that the failed bind cleared it.
  double (*missing)(double) = [](double x) { return x; };
  EXPECT_FALSE(bind_shared_function(library, "vesk_missing_function", missing, reason));
  EXPECT_EQ(missing, nullptr);
  EXPECT_NE(reason.find("vesk_missing_function"), std::string::npos) << reason;
}

}  // namespace
