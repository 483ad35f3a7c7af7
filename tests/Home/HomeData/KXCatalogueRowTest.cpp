// Catalogue rows: every text comes back as it went in, addresses too, whose
// folders the rows keep once for the process.

#include "Home/HomeData/KXCatalogueRow.h"
#include "support/ChildTest.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <QByteArray>
#include <thread>
#include <vector>

namespace {

std::array<QByteArrayView, KXCatalogueRow::TextCount> textsWithAddress(const QByteArray& address,
                                                                       const QByteArray& name = "Name") {
    std::array<QByteArrayView, KXCatalogueRow::TextCount> texts;
    texts[KXCatalogueRow::FontName] = name;
    texts[KXCatalogueRow::PsName] = "Ps-Name";
    texts[KXCatalogueRow::DownloadUrl] = address;
    texts[KXCatalogueRow::Image] = address;
    texts[KXCatalogueRow::NightImage] = address;
    texts[KXCatalogueRow::Language] = ",2,";
    texts[KXCatalogueRow::SortName] = "Family";
    texts[KXCatalogueRow::NewImage] = address;
    return texts;
}

KXCatalogueRowRef makeRow(const std::array<QByteArrayView, KXCatalogueRow::TextCount>& texts,
                          int fontid = 7) {
    KXCatalogueRow::Values values;
    values.fontid = fontid;
    return KXCatalogueRowRef::adopt(KXCatalogueRow::create(values, texts));
}

// Every address of the row, as a string and in the full record, is `expected`.
void expectAddresses(const KXCatalogueRowRef& row, const QString& expected, const char* label) {
    SCOPED_TRACE(label);
    for (KXCatalogueRow::Text which : {KXCatalogueRow::DownloadUrl, KXCatalogueRow::Image,
                                       KXCatalogueRow::NightImage, KXCatalogueRow::NewImage}) {
        EXPECT_EQ(row->string(which), expected);
        EXPECT_EQ(row->string(which).isNull(), expected.isNull());
    }
    const KXFontBaseModelPtr record = row->makeRecord(false, false, 0);
    for (const QString* field :
         {&record->download_url, &record->image, &record->night_image, &record->isnew_imgage}) {
        EXPECT_EQ(*field, expected);
        EXPECT_EQ(field->isNull(), expected.isNull());
    }
    EXPECT_EQ(record->fontname, QStringLiteral("Name"));
    EXPECT_EQ(record->ps_name, QStringLiteral("Ps-Name"));
    EXPECT_EQ(record->sort_name, QStringLiteral("Family"));
    EXPECT_EQ(record->language, QStringLiteral(",2,"));
    EXPECT_TRUE(record->marketing.isNull());
    EXPECT_EQ(row->text(KXCatalogueRow::FontName), "Name");
    EXPECT_EQ(row->text(KXCatalogueRow::SortName), "Family");
}

}  // namespace

TEST(KXCatalogueRow, EveryAddressComesBackAsItWentIn) {
    const struct {
        const char* label;
        QByteArray address;  // null for a NULL value
    } cases[] = {
        {"a folder and a file", "https://cdn.example.com/images/757401.png"},
        {"the same folder again", "https://cdn.example.com/images/757402-dark.png"},
        {"a folder too short to keep apart", "img/1.png"},
        {"no folder", "badge.png"},
        {"nothing after the folder", "https://cdn.example.com/images/"},
        {"empty", QByteArray("")},
        {"NULL", QByteArray()},
        {"UTF-8 in the folder and the file", "https://例子.测试/字体/预览 图.png"},
        {"bytes that are not UTF-8 before the folder's end", "https://h.example/\xff\xfe/\xe5\xad.png"},
        {"a folder longer than any kept", "https://h.example/" + QByteArray(2000, 'a') + "/x.png"},
    };
    for (const auto& c : cases) {
        const KXCatalogueRowRef row = makeRow(textsWithAddress(c.address));
        const QString expected = c.address.isNull()    ? QString()
                                 : c.address.isEmpty() ? QString(QLatin1String(""))
                                                       : QString::fromUtf8(c.address);
        expectAddresses(row, expected, c.label);
    }
}

TEST(KXCatalogueRow, RowsOfOneFolderKeepItOnce) {
    const QByteArray folder = "https://fonts-cdn.example.com/catalogue/previews/large/";
    constexpr int kRows = 4000;
    std::vector<QByteArray> addresses;
    for (int i = 0; i < kRows; ++i) addresses.push_back(folder + QByteArray::number(100000 + i) + ".png");
    std::vector<KXCatalogueRowRef> rows;
    rows.reserve(kRows);
    makeRow(textsWithAddress(addresses.front()));  // the folder's number is given before counting
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kRows; ++i) rows.push_back(makeRow(textsWithAddress(addresses[i]), i));
    const size_t used = mallinfo2().uordblks - before;
    // Four addresses of 66 bytes a row, 56 of them the folder: kept whole they
    // alone would take over a kilobyte a row with the rest.
    EXPECT_LT(used, size_t(kRows) * (4 * 66 + 40)) << "bytes a row: " << used / kRows;
    for (int i = 0; i < kRows; i += 997)
        EXPECT_EQ(rows[i]->string(KXCatalogueRow::Image), QString::fromLatin1(addresses[i]));
}

// Fills the process's table of folders for good: run in a program of its own
// (below), so that later tests of this process still find room in the table.
TEST(KXCatalogueRow, DISABLED_ManyFoldersMadeOnManyThreads) {
    // More folders than the process keeps, made by eight threads at once: the
    // first ones get numbers, the rest are kept whole, and no row mixes them up.
    constexpr int kThreads = 8, kFolders = 400, kRowsPerThread = 2000;
    std::vector<std::vector<KXCatalogueRowRef>> made(kThreads);
    std::vector<std::vector<QByteArray>> sent(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRowsPerThread; ++i) {
                const int folder = (i * 7 + t * 13) % kFolders;
                sent[t].push_back("https://host.example/folder-" + QByteArray::number(folder) + "/font-" +
                                  QByteArray::number(t) + "-" + QByteArray::number(i) + ".png");
                made[t].push_back(makeRow(textsWithAddress(sent[t].back())));
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRowsPerThread; ++i) {
            const QString expected = QString::fromLatin1(sent[t][i]);
            ASSERT_EQ(made[t][i]->string(KXCatalogueRow::DownloadUrl), expected)
                << "thread " << t << " row " << i;
            ASSERT_EQ(made[t][i]->makeRecord(false, false, 0)->night_image, expected);
        }
}

TEST(KXCatalogueRow, AddressesStayWholeOnceTheFoldersAreManyAndRowsAreMadeOnManyThreads) {
    QProcess child;
    testing_support::startAlone(child, "KXCatalogueRow.DISABLED_ManyFoldersMadeOnManyThreads");
    ASSERT_TRUE(child.waitForStarted());
    testing_support::expectPassedAlone(child, 60000);
}
