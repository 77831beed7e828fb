;;; tessel-mode.el --- Event files, and tessel's language server through eglot  -*- lexical-binding: t; -*-

;;; Commentary:

;; A major mode for tessel's event files (*.evt): the keywords, the event
;; names and nested (* ... *) comments.  Once eglot is loaded, eglot knows to
;; run `tessel-program' for it, so that M-x eglot, or `eglot-ensure' in
;; `tessel-mode-hook', shows the diagnostics as they are written (through
;; Flymake) and M-x eglot-code-actions applies their quick fixes.
;;
;;   (add-to-list 'load-path "/path/to/tessel/editors/emacs")
;;   (require 'tessel-mode)
;;   (add-hook 'tessel-mode-hook #'eglot-ensure)

;;; Code:

(defgroup tessel nil
  "Event files of the tessel source generator."
  :group 'languages)

(defcustom tessel-program '("tessel" "--lsp")
  "The language server's command and its arguments."
  :type '(repeat string))

(defconst tessel-mode--keywords
  `((,(regexp-opt '("OUTPUT" "PROCEDURE" "UPDATE" "FEEDBACK") 'words)
     (0 font-lock-keyword-face)
     ;; The event's name, after its style and an optional priority.
     ("\\=\\s-*\\(?:\\[\\s-*[0-9]\\s-*\\]\\)?\\s-*\\([A-Za-z][A-Za-z0-9._]*\\)" nil nil
      (1 font-lock-function-name-face)))
    (,(regexp-opt '("IMPORT" "ALGDATA" "VALUE" "READONLY") 'words) . font-lock-keyword-face)))

(defvar tessel-mode-syntax-table
  (let ((table (make-syntax-table)))
    ;; (* ... *) comments, which nest.
    (modify-syntax-entry ?\( "()1n" table)
    (modify-syntax-entry ?\) ")(4n" table)
    (modify-syntax-entry ?* ". 23n" table)
    (modify-syntax-entry ?_ "_" table)
    (modify-syntax-entry ?. "_" table)
    table)
  "Syntax table of `tessel-mode'.")

;;;###autoload
(define-derived-mode tessel-mode prog-mode "Tessel"
  "Major mode for tessel's event files."
  (setq-local comment-start "(* ")
  (setq-local comment-end " *)")
  (setq-local comment-start-skip "(\\*+\\s-*")
  (setq-local font-lock-defaults '(tessel-mode--keywords)))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.evt\\'" . tessel-mode))

(defun tessel-mode--server (_interactive)
  "The contact of the language server for eglot."
  tessel-program)

(defvar eglot-server-programs)
(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(tessel-mode . tessel-mode--server)))

(provide 'tessel-mode)

;;; tessel-mode.el ends here
