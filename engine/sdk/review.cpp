/*
 * Simulates a review exchange in process: both steps run their callback synchronously, so a
 * caller's handler finishes before the call returns.
 */
#include "engine/sdk/review.h"

#include "engine/core/log.h"

namespace eng {

const char* reviewErrorName(ReviewError e) {
    switch (e) {
        case ReviewError::None: return "None";
        case ReviewError::NoPlayStore: return "NoPlayStore";
        case ReviewError::NetworkError: return "NetworkError";
        case ReviewError::Internal: return "Internal";
    }
    return "Internal";
}

void ReviewClient::RequestReviewFlow(std::function<void(ReviewError, std::shared_ptr<ReviewInfo>)> callback) {
    // Failed requests count too, so one failure followed by a success yields the token "review-2".
    ++requests_;
    if (log_) log_->info(std::string("Review flow requested: ") + reviewErrorName(simulatedError));
    // Stays null for a simulated error; passing that null pointer on to LaunchReviewFlow reports
    // Internal and leaves launches unchanged.
    std::shared_ptr<ReviewInfo> info;
    if (simulatedError == ReviewError::None) info = std::make_shared<ReviewInfo>(ReviewInfo{"review-" + std::to_string(requests_)});
    if (callback) callback(simulatedError, info);
}

void ReviewClient::LaunchReviewFlow(std::shared_ptr<ReviewInfo> info, std::function<void(ReviewError)> callback) {
    ReviewError e = info ? ReviewError::None : ReviewError::Internal;
    if (e == ReviewError::None) ++launches;
    if (log_) log_->info(std::string("Review flow launched: ") + reviewErrorName(e));
    if (callback) callback(e);
}

}  // namespace eng
