// The browser's main window. It owns the state every part of the program shares and wires the
// menus and controls to it; the logic itself lives in plain classes (the listing, ...).
// Handlers are spread over MainFrm*.cpp by concern.
#pragma once

#include "browser/Databases.h"
#include "browser/help/HtmlHlp.h"
#include "browser/listing/ListModel.h"
#include "browser/listing/Listing.h"
#include "browser/thumbs/ThumbCache.h"   // thumbnails
#include "browser/preview/flashFrm.h"     // thumbnails
#include "browser/listing/PathHistory.h"
#include "browser/library/Categories.h"
#include "browser/library/Favorites.h"
#include "browser/library/History.h"
#include "browser/library/LibraryTree.h"
#include "browser/fileops/FileClipboard.h"   // file commands
#include "platform/shell/ItemIdList.h"
#include "platform/mixer/AudioMixer.h"

#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QFrame;
class QListView;
class QMenu;
class QMenuBar;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QTimer;                // thumbnails
class QModelIndex;           // thumbnails
class QPersistentModelIndex;
class QStyleOptionViewItem;  // thumbnails
class QAbstractItemView;
class QCheckBox;             // search
class QDateEdit;             // search
class QLabel;                // search
class QLineEdit;             // search
class QPushButton;           // search
class TSearchResults;        // search
class THourglass;            // search
class QStackedWidget;
class TCoolBar;
class TFolderTreeModel;
class TShockwaveFlash;
class TSplitter;
class TStatusBar;

// The list's view modes; their numbers are the tags of the mode menu items.
enum TViewMode { ModeTitles = 0, ModeIcons = 1, ModeList = 2, ModeDetails = 3, ModeThumbnails = 4 };

class TMoviscope_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TMoviscope_Main(QWidget* parent = nullptr);
    ~TMoviscope_Main() override;

    // The action of a menu item or tool button by its component name; nullptr when none.
    QAction* Action(const QString& name) const;

    // --- Listing (MainFrmListing.cpp)
    void BrowseTo(const TItemIdList& pidl);
    void RefreshFolder();
    TShellItem* ShownItem(int index);
    TShellItem* AllItem(int index);
    void LoadItemDetails(int index);
    void LoadAllDetails();
    void ListViewSelectionChanged();   // status panel 1 icon + name for the selected entry
    void SelectFirstItem();            // first entry selected, focused, in view; status panel 1

    // --- Views, columns, filters, sorting (MainFrmView.cpp, MainFrmFilter.cpp, MainFrmSort.cpp)
    QStackedWidget* ListViewStack = nullptr;   // ListView, or ListViewDetails in the Details view
    QTreeView* ListViewDetails = nullptr;      // the Details view's columns, same model and selection
    QWidget* CreateListViews(QWidget* parent); // the stack, for the layout
    QAbstractItemView* CurrentListView() const;
    void InstallListHooks();
    void ApplyViewMode(int mode);
    void ViewModeClick(const QString& item);   // the fifteen mode items; the item's Tag is the mode
    void RebuildColumns();
    void ColumnClick(const QString& item);     // Name1, Size1, ype1, ime1, Attribute1
    void PrepareItems(int first, int last);
    void ListViewDataHint();                   // PrepareItems for the rows about to be painted
    int ListViewDataFind(const QString& text, int start, bool wrap);
    void ListViewMouseDown(Qt::MouseButton button);
    void ListViewContextMenu();                // lvMenu2 with a selected entry, else lvMenu1
    void OnListViewEditDone();
    void ListViewEndLabelEdit();
    void FilterClick(const QString& item);     // the fifteen filter switches
    void RefilterItems();
    void SortItems(int key, bool forward);
    void SortKeyClick(const QString& item);    // the twelve key items; the item's Tag is the key
    void SortDirectionClick(bool forward);     // Forward1/3/4, Backward1/2/3
    void ListViewColumnClick(int column);

    // --- Navigation (MainFrmNavigate.cpp)
    void SetupNavigation();       // folder tree model, path box and list events
    void FillSpecialFolders();
    QString FriendlyPath(const QString& parsingName) const;
    void UpdatePathBox(const QString& text, const TItemIdList& pidl);   // step 8 of BrowseTo
    void BrowseToPath(const QString& text);
    void OpenFolderPath(const QString& path);
    void GoBack();                // btnBack, Back1
    void GoForward();             // btnForward, Forward2
    void GoUp();                  // btnUp, Uponeblance1
    void cbPathClick();
    void cbPathKeyDown();         // the Enter key
    void ShellTreeView1MouseDown();
    void ListViewDblClick();      // also Enter, New1, Open1
    void OpenFlash1Click();
    void OpenLocation1Click();
    TPathHistory FPathHistory;    // mirrored by cbPath's items
    TFolderTreeModel* FFolderTree = nullptr;
    Qt::MouseButton FTreePressButton = Qt::NoButton;

    // --- Thumbnails: cache, render pass, drawing (MainFrmThumbs.cpp)
    TThumbCache FThumbs;                  // ThumbStream, ThumbImages, ThumbRecords, LoadedFolders, ThumbQueue
    TflashForm* FThumbPass = nullptr;     // the running pass, if any
    TThumbRenderer FThumbRenderer = RenderThumbShot;   // renders one movie off screen
    int FThumbTimeOut = 5000;             // ms per movie
    QTimer* FThumbUpdate = nullptr;       // UpdateThumbnails after the list changed
    void InitThumbnails();                // the list's drawing and the listing hooks
    void UpdateThumbnails();
    void AbortThumbnails();               // ends a running pass, storing what it captured
    void LoadFolderThumbs(const QString& folder);
    int FindThumb(const QString& path);
    bool BuildThumbQueue();
    void SetEntryThumb(int listIndex, int recordNo);
    void StoreThumbs();
    bool ListViewCustomDrawItem(QPainter& canvas, const QStyleOptionViewItem& option, const QModelIndex& index);
    void DrawThumbLabel(int index);
    void BlankThumbLabel(int index);

    // --- Search page and results (search/MainFrmSearch.cpp)
    void CreateSearchPage();      // the page's controls in ScrollBox1, their defaults and events
    void FillLookIn();            // first activation: the Look in list
    void ComboBoxEx1Click();      // "Browse..." asks for a folder
    void Button1Click();          // Start
    void Button2Click();          // Stop
    void CheckBox5Click();        // the three groups of criteria open and close
    void CheckBox6Click();
    void CheckBox7Click();
    void ScrollBox1Resize();
    void Search2Click();          // Edit > Search, tool button Search: the page, focus in the name box
    void StopSearch();            // before another folder is listed: no later result reaches the list
    void AddSearchResult(const QString& path);
    void AddSearchResults(const QStringList& paths);
    void SearchEnd(int generation);
    QWidget* ScrollBox1Contents = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label5 = nullptr, *Label6 = nullptr,
           *Label7 = nullptr;
    QLineEdit *Edit2 = nullptr, *Edit3 = nullptr;
    QComboBox *ComboBoxEx1 = nullptr, *ComboBox1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QWidget* UpDown1 = nullptr;
    int FBrowseImageIndex = -1;   // the "Browse..." entry's image
    bool FSearching = false;
    int FSearchGeneration = 0;    // the search whose results the list shows
    std::shared_ptr<TSearchResults> FSearchResults;
    std::shared_ptr<THourglass> FSearchCursor;   // the background-work cursor while a search runs
    // --- Favorites, categories, download history (library/MainFrmLibrary.cpp)
    TFavorites FFavorites;                 // FFavItems
    TCategories FCategories;               // FCatNames, FCatItems, FNewCatCount
    THistory FHistory;                     // FHistPages, ..., FHistoryView
    TLibraryTreeModel* FFavTree = nullptr; // TreeView3
    TLibraryTreeModel* FCatTree = nullptr; // TreeView2
    TLibraryTreeModel* FHistTree = nullptr;// TreeView1
    std::vector<QIcon> FCImages, DndImages;
    // Asked before a renamed category joins another of its new name; true joins them.
    std::function<bool(const QString& renamed, const QString& existing)> FConfirmMerge;
    void SetupLibraryPages();
    void ReleaseLibraryLists();
    void LoadFavorites();
    void LoadCategories();
    std::vector<std::unique_ptr<TLibraryNode>> CategoryMembers(const TLibraryNode& category);
    void ShowHistory();
    void AddSelectedToFavorites();
    void AddFavorite(const QString& path, bool isFolder);
    void SpeedButton2Click();   // Folders page: "Add To Favorites"
    void SpeedButton3Click();   // "View by Host"
    void SpeedButton4Click();   // "View by Date"
    void SpeedButton5Click();   // Categories: "New"
    void SpeedButton6Click();   // Categories: "Delete"
    void SpeedButton7Click();   // Categories: "Rename"
    void SpeedButton8Click();   // Favorites: "Add to favorites"
    void SpeedButton9Click();   // Favorites: "Delete"
    void TreeView3Click(const QModelIndex& node);
    bool TreeView2Edited(const QModelIndex& node, const QString& text);
    void MergeCategories(const QPersistentModelIndex& node, const QString& old, const QString& name);
    void TreeView2DragDrop(const QPoint& at);
    void TreeView2Click(const QModelIndex& node);
    void TreeView2DblClick(const QModelIndex& node);
    void TreeView1MouseDown(Qt::MouseButton button);
    bool IsListDragSource(QObject* source) const;
    std::vector<int> SelectedListRows() const;   // rows of the list's selection, in list order
    void PlayLibraryMovie(const QString& path);

    // --- Layout (MainFrmLayout.cpp)
    void ShowPreviewPanel(bool visible);
    void ApplyWindowGeometry();
    void CoolBar2Resize();
    void oolBar1Click();
    void StatusBar2Click();
    void PreviewPanel1Click();
    void Folders3Click();
    void Search1Click();
    void Favorite1Click();
    void Catalogs1Click();
    void Downloads1Click();
    void Exit1Click();
    void Option1Click();   // "Options": the Options dialog, modal
    void StatusBar1DrawPanel(TStatusBar* bar, QPainter& canvas, int panel, const QRect& rect);
    // What a command did or why it did nothing, in the status bar's message area; never a box.
    static constexpr int StatusMessagePanel = 6;
    void ShowStatusMessage(const QString& text);

    // --- Preview and playback (MainFrmPreview.cpp), volume (MainFrmVolume.cpp)
    void ListViewSelectItem(int index, bool selected);
    void PlayPause1Click();
    void Pause1Click();
    void Stop1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    void OriginalSize2Click();
    void FullScreen1Click();
    void FullScreen2Click();
    void SelectNextEntry();
    void SelectPreviousEntry();
    void SetFullScreen(bool on);
    void ShowListPanel(bool visible);
    void ShowNavigation(bool visible);
    // Right presses on the preview pop up FlashMenu before the control sees them.
    bool ApplicationEvents1Message(QObject* receiver, QEvent* event);
    void UpdateVolumeMenu();
    void Up1Click();
    void Down1Click();
    void Mute1Click();

    // --- Compression and sound export of the selected movie (MainFrmFileCommands.cpp)
    void CompressSelected();
    void DecompressSelected();
    void ExportMovieSounds();

    // --- Clipboard, file commands and Send to (MainFrmEditCommands.cpp, MainFrmSendTo.cpp)
    TFileClipboard FClipboard;
    QString FEditCaption;                 // the caption when the rename began
    void ConnectFileCommands();
    QList<int> SelectedRows() const;      // in row order
    QStringList TakingPartPaths() const;  // of the selected rows, in row order
    void CopyOrCutSelection(bool cut);
    void PasteClipboard();
    void DeleteSelection();
    void BeginRename();
    void ListViewEdited(int row, const QString& text);
    void CopyOrMoveToFolder(bool move);
    void SelectNone();
    void SelectAll();
    void SelectInvert();
    void SendToDesktop(bool fileMenu);
    void SendByMail();
    void CopyToMyDocuments(bool fileMenu);
    void OpenWithFlashPlayer();

    // --- Printing (MainFrmPrint.cpp) and frame capture (MainFrmCapture.cpp)
    void Print1Click();
    void ToolButton2Click();
    void PrintSetup1Click();
    void NoPrinterPrompt();
    void CaptureScreen1Click();
    void BrowseCaptureFolder1Click();

    // --- Web download (web/MainFrmDownload.cpp)
    void DownloadFlash1Click();   // also ToolButton1
    void BrowseDownloadFolder1Click();

    // --- Help and about (help/MainFrmHelp.cpp)
    QString FHelpFile;          // the application's help file
    THtmlHelp FHtmlHelp;        // the help viewer, loaded on first use
    void InitHelp();            // creation: AppDir + "MVhelp.chm"
    void InitHelpFromProgramFile();   // first activation: beside the program file
    bool HelpRequest(int command, quintptr data);   // false: the toolkit's help never runs
    void Contents1Click();      // also F1 and ToolButton14
    void KeyBorad1Click();
    void MoviscopeHomepage1Click();   // also ToolButton4
    void CheckforUpdate1Click();
    void About1Click();

    // --- Components
    QMenuBar* Moviscope_MainMenu = nullptr;
    QMenu* FilterMenu = nullptr;
    QMenu* sortMenu = nullptr;
    QMenu* modeMenu = nullptr;
    QMenu* lvMenu1 = nullptr;
    QMenu* lvMenu2 = nullptr;
    QMenu* FlashMenu = nullptr;

    TCoolBar* CoolBar1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QWidget* Panel1 = nullptr;
    QFrame* NavigatePanel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;   // Folders
    TCoolBar* CoolBar3 = nullptr;
    QWidget* Panel4 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QTreeView* ShellTreeView1 = nullptr;
    QWidget* TabSheet5 = nullptr;   // Search
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* TabSheet6 = nullptr;   // Favorites
    TCoolBar* CoolBar6 = nullptr;
    QWidget* Panel7 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QTreeView* TreeView3 = nullptr;
    QWidget* TabSheet7 = nullptr;   // Categories
    TCoolBar* CoolBar5 = nullptr;
    QWidget* Panel3 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QTreeView* TreeView2 = nullptr;
    QWidget* TabSheet2 = nullptr;   // History
    TCoolBar* CoolBar4 = nullptr;
    QWidget* Panel6 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QTreeView* TreeView1 = nullptr;
    TSplitter* Splitter2 = nullptr;
    QFrame* FlashPanel = nullptr;
    TShockwaveFlash* Flash1 = nullptr;
    TSplitter* Splitter1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel5 = nullptr;
    TCoolBar* CoolBar2 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolBar* ToolBar3 = nullptr;
    QComboBox* cbPath = nullptr;
    QListView* ListView = nullptr;
    TStatusBar* StatusBar1 = nullptr;

    // Image lists, in index order.
    std::vector<QIcon> TreeViewImages, toolImagesA, toolImagesB, toolImagesC;

    // --- State shared by the parts of the window
    TLibraryDatabases FDatabases;   // ADOConnection1/2 and ADOQuery1/2
    TListing FListing;
    TShellListModel* FListModel = nullptr;
    int FViewMode = 0;              // a TViewMode
    int FSortKey = 0;
    bool FSortForward = true;
    bool FNameSortOnly = true;
    bool FShowLocation = false, FShowSize = true, FShowType = false, FShowDate = true, FShowAttributes = true;
    bool FToolBarVisible = true;
    bool FFullScreen = false;
    bool FEditing = false;
    int FEditIndex = 0;
    int FSelectedIndex = 0;
    QPixmap FStatusIcon;
    QString FStatusName;
    int FSavedNavHeight = 0;
    QStringList FSpecialIds, FSpecialNames;

    // Preview and volume state
    int FPlayingIndex = -1;      // entry whose movie the last movie selection loaded
    int FMovieWidth = 0, FMovieHeight = 0;
    int FSavedPanelWidth = 0;
    int FVolume = -1;
    bool FMuted = false;
    std::unique_ptr<TAudioMixer> Mixer;
    QObject* ApplicationEvents1 = nullptr;

    // One-shot work of the first activation, in the order it runs.
    bool FInitHelp = true;
    bool FInitSearchLookIn = true;
    bool FInitHistory = true;
    bool FInitCategories = true;
    bool FInitFavorites = true;
    bool FInitExpandDrives = true;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // MainFrm.cpp
    void FormCreate();
    void InitState();
    void FormActivate();
    void FormClose();
    void ExpandMyComputer();
    // MainFrmLayout.cpp
    void CreateComponents();
    void LoadImageLists();
    // MainFrmCommands.cpp
    void CreateCommands();
    void ConnectCommands();
    void CheckNavigateItem(const QString& name, int page);

    bool FClosed = false;
};

extern TMoviscope_Main* Moviscope_Main;
