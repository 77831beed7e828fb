-- Run by Neovim_test.sh in a headless Neovim with the shipped set-up on the
-- runtime path: opens the event file EVT, waits for its two warnings, applies
-- the quick fix of each through the code action request, waits for the
-- diagnostics that follow it, writes the buffer and compares the file's bytes.
-- Each step goes into the file LOG; the exit status is 0 when every check
-- held.
local tessel, evt, log = os.getenv('TESSEL'), os.getenv('EVT'), os.getenv('LOG')
local timeout = 10000

local seen = {}
local failed = false
local function note(text)
  table.insert(seen, text)
end
local function fail(text)
  failed = true
  note('FAIL: ' .. text)
end
local function finish()
  local out = assert(io.open(log, 'w'))
  out:write(table.concat(seen, '\n'), '\n')
  out:close()
  vim.cmd(failed and 'cquit!' or 'qall!')
end

-- The buffer's diagnostics, one a line: "line:col-line:col severity code: message",
-- lines and byte columns from 0, in the order of their places.
local function shown(bufnr)
  local lines = {}
  local diagnostics = vim.diagnostic.get(bufnr)
  table.sort(diagnostics, function(a, b)
    return a.lnum < b.lnum or (a.lnum == b.lnum and a.col < b.col)
  end)
  for _, d in ipairs(diagnostics) do
    table.insert(lines, string.format('%d:%d-%d:%d %d %s: %s', d.lnum, d.col, d.end_lnum, d.end_col,
      d.severity, tostring(d.code), d.message))
  end
  return table.concat(lines, '\n')
end

local function await_diagnostics(bufnr, expected, step)
  vim.wait(timeout, function()
    return shown(bufnr) == expected
  end, 20)
  local got = shown(bufnr)
  note(step .. ':\n' .. got)
  if got ~= expected then
    fail(step .. ': expected the diagnostics\n' .. expected)
  end
  return got == expected
end

-- Asks for the code actions at the cursor, put on (row from 1, byte column
-- from 0), and applies the one of the title.
local function apply_fix(bufnr, client, row, col, title)
  vim.api.nvim_win_set_cursor(0, { row, col })
  local params = vim.lsp.util.make_range_params(0, client.offset_encoding)
  params.context = { diagnostics = {} }
  for _, d in ipairs(vim.diagnostic.get(bufnr, { lnum = row - 1 })) do
    table.insert(params.context.diagnostics, d.user_data.lsp)
  end
  local answers = vim.lsp.buf_request_sync(bufnr, 'textDocument/codeAction', params, timeout)
  local titles = {}
  for _, answer in pairs(answers or {}) do
    for _, action in ipairs(answer.result or {}) do
      table.insert(titles, action.title)
      if action.title == title then
        vim.lsp.util.apply_workspace_edit(action.edit, client.offset_encoding)
        note('applied "' .. title .. '"')
        return true
      end
    end
  end
  fail(string.format('no code action "%s" at %d:%d, only: %s', title, row, col,
    vim.inspect(titles)))
  return false
end

local function run()
  require('tessel').setup({ cmd = { tessel, '--lsp' } })
  vim.cmd('edit ' .. vim.fn.fnameescape(evt))
  local bufnr = vim.api.nvim_get_current_buf()
  if vim.bo.filetype ~= 'evt' then
    fail('the file type is "' .. vim.bo.filetype .. '", not evt')
  end
  local client
  vim.wait(timeout, function()
    client = vim.lsp.get_active_clients()[1]
    return client ~= nil and client.initialized
  end, 20)
  if not client then
    return fail('no language client started')
  end

  local dotted = '0:7-0:16 2 dotted-import: IMPORT Sort.Data names no interface: a Modula-3 '
    .. 'IMPORT takes whole interfaces, so SortAlgClass.i3 cannot compile; write IMPORT Sort'
  -- The event's name stands after characters of two and of four bytes, one
  -- and two UTF-16 units: columns 20 to 23 for the server, 24 to 27 here.
  local reserved = '1:24-1:27 2 reserved-word: event name "END" is a Modula-3 reserved word, '
    .. 'and SortViewClass.m3 uses it as a name: rename the event, for example to "End"'
  if not await_diagnostics(bufnr, dotted .. '\n' .. reserved, 'on opening') then
    return
  end
  if not apply_fix(bufnr, client, 2, 25, 'rename the event to End') then
    return
  end
  if not await_diagnostics(bufnr, dotted, 'after renaming the event') then
    return
  end
  if not apply_fix(bufnr, client, 1, 10, 'write IMPORT Sort') then
    return
  end
  if not await_diagnostics(bufnr, '', 'after the import') then
    return
  end

  vim.cmd('write')
  local file = assert(io.open(evt, 'rb'))
  local bytes = file:read('*a')
  file:close()
  local expected = 'IMPORT Sort;\nOUTPUT (* \195\169t\195\169 \240\159\152\128 *) End;\n'
    .. 'UPDATE Mark (i: CARDINAL);\n'
  note('the file after writing:\n' .. bytes)
  if bytes ~= expected then
    fail('the file should hold:\n' .. expected)
  end
end

local ok, problem = pcall(run)
if not ok then
  fail(tostring(problem))
end
finish()
