// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider, storedLocale, useI18n, type I18n } from '../../src/library/i18n';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('storedLocale', () => {
  it.each([
    ['en', 'en'],
    ['tr', 'tr'],
    ['EN', 'tr'],
    ['de', 'tr'],
    [null, 'tr'],
  ])('%j in storage starts the page in %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('tumbleby.locale', stored);
    expect(storedLocale()).toBe(expected);
  });

  it('falls back to Turkish when storage cannot be read', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(storedLocale()).toBe('tr');
  });
});

describe('I18nProvider', () => {
  let seen: I18n;
  function Probe() {
    seen = useI18n();
    return <span>{seen.t('boot.reload')}</span>;
  }

  function mount(node: preact.ComponentChild) {
    const root = document.createElement('div');
    act(() => render(node, root));
    return root;
  }

  it('outside a provider speaks Turkish and ignores changes', () => {
    const root = mount(<Probe />);
    expect(root.textContent).toBe('Pencereyi yenile');
    act(() => seen.setLocale('en'));
    expect(root.textContent).toBe('Pencereyi yenile');
  });

  it('starts from the stored language and marks the document with it', () => {
    localStorage.setItem('tumbleby.locale', 'en');
    const root = mount(<I18nProvider><Probe /></I18nProvider>);
    expect(root.textContent).toBe('Reload window');
    expect(document.documentElement.lang).toBe('en');
  });

  it('switches, stores and reports a change, and survives storage failures', () => {
    const onChange = vi.fn();
    const root = mount(<I18nProvider initial="en" onChange={onChange}><Probe /></I18nProvider>);
    act(() => seen.setLocale('tr'));
    expect(root.textContent).toBe('Pencereyi yenile');
    expect(document.documentElement.lang).toBe('tr');
    expect(localStorage.getItem('tumbleby.locale')).toBe('tr');
    expect(onChange).toHaveBeenCalledWith('tr');

    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    act(() => seen.setLocale('en'));
    expect(root.textContent).toBe('Reload window');
    expect(onChange).toHaveBeenLastCalledWith('en');
  });
});
