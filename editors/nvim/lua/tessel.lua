-- tessel's language server in Neovim's built-in client, Neovim 0.7 or later:
-- the diagnostics of event files and templates as they are written, and their
-- quick fixes (vim.lsp.buf.code_action()). In init.lua, with this directory's
-- parent on the runtime path:
--
--   require('tessel').setup()
--   require('tessel').setup({ cmd = { '/opt/tessel/bin/tessel', '--lsp' } })
local M = {}

local defaults = {
  cmd = { 'tessel', '--lsp' },
  -- Event files, and the templates and the units that they make, which the
  -- server tells apart by their names.
  patterns = { '*.evt', '*.i3', '*.m3', '*.lay' },
}

-- Neovim 0.7 has no vim.lsp.start: one client for each working directory,
-- started once and attached to each buffer.
local clients = {}

local function attach(bufnr, config)
  if vim.lsp.start then
    vim.lsp.start(config, { bufnr = bufnr })
    return
  end
  local id = clients[config.root_dir]
  local client = id and vim.lsp.get_client_by_id(id)
  if not client or client.is_stopped() then
    id = vim.lsp.start_client(config)
    clients[config.root_dir] = id
  end
  if id then
    vim.lsp.buf_attach_client(bufnr, id)
  end
end

function M.setup(options)
  options = vim.tbl_extend('force', defaults, options or {})
  local group = vim.api.nvim_create_augroup('tessel', { clear = true })
  vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
    group = group,
    pattern = '*.evt',
    command = 'setfiletype evt',
  })
  vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
    group = group,
    pattern = options.patterns,
    callback = function(args)
      attach(args.buf, {
        name = 'tessel',
        cmd = options.cmd,
        root_dir = vim.fn.getcwd(),
        offset_encoding = 'utf-16',
      })
    end,
  })
end

return M
