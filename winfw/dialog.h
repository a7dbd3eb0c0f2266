// SPDX-License-Identifier: MIT
#pragma once
// Dialogs built from the program's templates, run modally in a nested event
// loop, with data exchange between members and controls.

#include "winfw/controls.h"
#include "winfw/cwnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the window, initialises it, centres and shows it, then serves
    // messages until EndDialog. The owner (the parent, else the main
    // window) takes no input meanwhile. The window is destroyed before the
    // result returns; -1 when the window could not be created.
    virtual std::intptr_t DoModal();
    // Builds and initialises the window without running a loop of its own
    // (a modeless dialog); false when the template is missing.
    BOOL Create();
    void EndDialog(int result);
    // Destroys the window, if it exists; its timers end with it.
    void DestroyWindow();

    UINT GetTemplateId() const { return templateId_; }

    virtual BOOL OnInitDialog();

protected:
    virtual void OnOK();
    virtual void OnCancel();

    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    UINT templateId_;
    CWnd* parent_;
};

// One data exchange: its direction and the dialog whose controls it uses.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// The first exchange binds `control` to the dialog's child `id`; later ones do nothing.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Load: sets the control's text when it differs. Save: reads it.
void DDX_Text(CDataExchange* pDX, int id, CString& text);
// Load: selects the first list item beginning with the text, else sets the
// edit text. Save: reads the edit text.
void DDX_CBString(CDataExchange* pDX, int id, CString& text);
