#pragma once
// The search page's queries off the main thread, and the generations that
// keep a late answer from replacing what a newer request shows.
//
// Catalogue reads (suggestions, the records of an answer's ids) run on one
// serial queue; a suggestion read still running when the user types again is
// interrupted. The machine's fonts are read through a local-fonts analyser,
// whose statements run on its own queue.

#include "Home/HomeData/KXSearchResults.h"
#include "Platform/Dispatch/Dispatch.h"

#include <QString>
#include <future>
#include <memory>
#include <vector>

// Every request takes a generation. A user action (typing, a search, the
// results switch, closing) starts a new one and drops every answer of older
// requests; within one action an answer is applied unless a newer request's
// answer already was. Main thread only.
class KXSearchGenerations {
  public:
    // The generation of an action's first request; answers of older requests are dropped from now on.
    quint64 beginAction() {
        m_floor = ++m_last;
        return m_last;
    }
    // A further request of the current action.
    quint64 issue() { return ++m_last; }
    // True when the answer may be applied; it then drops the answers of older requests.
    bool accept(quint64 generation) {
        if (generation < m_floor) return false;
        m_floor = generation;
        return true;
    }
    bool isCurrent(quint64 generation) const { return generation >= m_floor; }

  private:
    quint64 m_last = 0;
    quint64 m_floor = 0;
};

class KXSearchQueries {
  public:
    using LocalFonts = std::vector<KXFontBaseModelPtr>;
    static constexpr const char* kSuggestChannel = "search.suggest";

    // Keyword rows containing the text, or when there are none the catalogue
    // fonts whose name contains it. Blocks; interrupted by the next read on
    // kSuggestChannel (then empty with *interrupted set).
    static KXFontEntryList suggestions(const QString& text, bool* interrupted = nullptr);
    // Makes the catalogue's names index on the catalogue queue unless it is
    // there, so that the first letter typed need not wait for it.
    static void prepare();
    // Stops a suggestion read still running (any thread).
    static void interruptSuggestions();
    // The catalogue records of the ids (families grouped while the family flag
    // holds), followed by the machine fonts they do not hold. Blocks.
    static KXSearchResult results(const QString& fids, LocalFonts local);

    // The queue of the search's catalogue reads.
    static Dispatch::SerialQueue& catalogueQueue();
    // The machine fonts whose name contains the text, read now on the
    // local-fonts queue; the future is ready when the read has ended.
    static std::shared_future<LocalFonts> localFonts(const QString& text);
};
