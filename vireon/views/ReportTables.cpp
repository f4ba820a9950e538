/*
 * Builds the settings texts that both reports print: the detrending method's name and a band's
 * limits.
 */
#include "vireon/views/ReportTables.h"

#include "vireon/common/TextHelpers.h"

namespace vireon {

std::string DetrendMethodText(const AnalysisConfig& config) {
    switch (config.Method) {
        case 0:
            return "first order polynomial";
        case 1:
            return "second order polynomial";
        case 2:
            // Method 2 adds its Lamda to the text; any unlisted method gives an empty text.
            return "smoothn priors ( Lamda = " + IntText(config.Lamda) + "  )";
        default:
            return {};
    }
}

std::string BandLimitsText(float lower, float upper) { return FloatText(lower) + "  ~  " + FloatText(upper); }

}  // namespace vireon
