#include "store/store_key.h"

#include <gtest/gtest.h>

namespace tumbleby::store {
namespace {

TEST(StoreKey, OnlyTheTenKeyTextsNameAStore) {
    EXPECT_EQ(parse_store_key("analytics"), StoreKey::analytics);
    EXPECT_EQ(file_name(StoreKey::analytics), "analytics-queue.json");
    EXPECT_EQ(parse_store_key("account.json"), std::nullopt);
    EXPECT_EQ(parse_store_key("Account"), std::nullopt);
}

}  // namespace
}  // namespace tumbleby::store
