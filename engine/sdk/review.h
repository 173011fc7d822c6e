#pragma once
#include <functional>
#include <memory>
#include <string>

namespace eng { class Log; }

namespace eng {

// A store's in-app review flow: first request a flow, then launch it with the result.
struct ReviewInfo {
    std::string token;
};

enum class ReviewError { None, NoPlayStore, NetworkError, Internal };
const char* reviewErrorName(ReviewError e);

// Stand-in for the store's review service: answers at once and logs each step.
class ReviewClient {
public:
    explicit ReviewClient(Log* log = nullptr) : log_(log) {}
    virtual ~ReviewClient() = default;
    virtual void RequestReviewFlow(std::function<void(ReviewError, std::shared_ptr<ReviewInfo>)> callback);
    virtual void LaunchReviewFlow(std::shared_ptr<ReviewInfo> info, std::function<void(ReviewError)> callback);

    ReviewError simulatedError = ReviewError::None;
    int launches = 0;

private:
    Log* log_;
    int requests_ = 0;
};

}  // namespace eng
