/*
 * Runs the search page's reads: catalogue texts and ids go through KXSearchData, machine fonts
 * through one shared analyser, and results joins the two. Both suggestion reads use one channel,
 * which is how interruptSuggestions reaches whichever is running. suggestions and results block
 * their caller, while prepare and localFonts hand their work to a queue.
 */
#include "Home/HomeData/KXSearchQueries.h"

#include "Home/HomeData/KXSearchData.h"
#include "ServiceCore/DataCore/KXBaseDBManager.h"
#include "TTFFontsAnalysis/KXLocalFontsAnalyzer.h"

namespace {

KXLocalFontsAnalyzer& analyzer() {
    static KXLocalFontsAnalyzer instance;  // on the process's store; safe from any thread
    return instance;
}

}  // namespace

KXFontEntryList KXSearchQueries::suggestions(const QString& text, bool* interrupted) {
    const QString channel = QString::fromLatin1(kSuggestChannel);
    bool stopped = false;
    KXFontEntryList rows;
    // When this is false the keyword read is skipped and rows stays empty, so the name lookup
    // below runs directly.
    if (KXBaseDBManager::shareDBManager().keywordsMayHold(text))
        rows = KXSearchData().searchDataByParticipleword(text, channel, &stopped);
    // An interrupted keyword read is empty too; without the stopped test it would pass for no
    // match and start a second read for an outdated text.
    if (rows.empty() && !stopped) rows = KXSearchData().suggestionDataByKeyword(text, channel, &stopped);
    if (interrupted) *interrupted = stopped;
    // Moved out, not copied: a copy of a list makes the record of every font in it.
    if (stopped) return {};
    return rows;
}

void KXSearchQueries::prepare() {
    catalogueQueue().async([] { KXBaseDBManager::shareDBManager().prepareNameIndex(); });
}

void KXSearchQueries::interruptSuggestions() {
    KXBaseDBManager::shareDBManager().interruptReads(QString::fromLatin1(kSuggestChannel));
}

KXSearchResult KXSearchQueries::results(const QString& fids, LocalFonts local) {
    const KXFontEntryList server = fids.isEmpty() ? KXFontEntryList() : KXSearchData().searchDataByword(fids);
    return KXSearchResults::merge(server, std::move(local));
}

Dispatch::SerialQueue& KXSearchQueries::catalogueQueue() {
    static Dispatch::SerialQueue queue(QStringLiteral("velvo.search.catalogue"));
    return queue;
}

std::shared_future<KXSearchQueries::LocalFonts> KXSearchQueries::localFonts(const QString& text) {
    // Shared with the task, because the promise must outlive this call.
    auto promise = std::make_shared<std::promise<LocalFonts>>();
    std::shared_future<LocalFonts> future = promise->get_future().share();
    Dispatch::async(Dispatch::Priority::Default,
                    [promise, text] { promise->set_value(analyzer().searchLocalFontsBykeyWord(text)); });
    return future;
}
