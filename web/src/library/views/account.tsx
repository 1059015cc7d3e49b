// The account section of the settings view: sign-up and login while not registered, the account
// box and its actions once registered.
import { useEffect, useRef, useState } from 'preact/hooks';
import { accountErrorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import { openLink } from '../bridge/links';
import { Dialog } from '../frame/dialog';
import { useI18n } from '../i18n';
import { useConfirm } from '../store/confirm';
import { useStore } from '../store/store';
import type { Store } from '../store/store_interface';
import { useToasts } from '../store/toasts';
import {
  avatarLetter,
  cleanEmail,
  cleanUsername,
  isValidEmail,
  isValidLoginPassword,
  isValidNewPassword,
  isValidUsername,
  passwordStrength,
} from './account_rules';

const SIGNED_OUT = { token: null, userId: null, email: null, username: null, isAnonymous: true };

interface AuthAnswer {
  token?: string;
  user?: { id?: string; email?: string | null; isAnonymous?: boolean; profile?: { username?: string | null } };
}

async function signOutLocally(store: Pick<Store, 'refreshState'>): Promise<void> {
  await bridge.setAccount(SIGNED_OUT);
  await store.refreshState();
}

function Strength(props: { password: string }) {
  const { t } = useI18n();
  if (!props.password) return null;
  const strength = passwordStrength(props.password);
  const label = t(`account.strength${strength[0]!.toUpperCase()}${strength.slice(1)}`);
  return (
    <div class={`strength strength-${strength}`} data-strength={strength}>
      <span>{t('account.strength', { strength: label })}</span>
      {strength === 'weak' ? <span class="hint">{t('account.strengthTip')}</span> : null}
    </div>
  );
}

function PasswordInput(props: { label: string; value: string; onInput: (value: string) => void; autocomplete: string; name?: string }) {
  const { t } = useI18n();
  const [shown, setShown] = useState(false);
  return (
    <div class="password-input">
      <input
        class="input"
        type={(shown ? 'text' : 'password') as 'text'}
        name={props.name}
        aria-label={props.label}
        autocomplete={props.autocomplete}
        maxLength={128}
        value={props.value}
        onInput={(event) => props.onInput((event.target as HTMLInputElement).value)}
      />
      <button type="button" class="button small" onClick={() => setShown(!shown)}>
        {t(shown ? 'account.hidePassword' : 'account.showPassword')}
      </button>
    </div>
  );
}

function Field(props: { label: string; hint?: string; error?: string | null; children: preact.ComponentChildren }) {
  return (
    <label class="field">
      <span class="field-label">{props.label}</span>
      {props.children}
      {props.error ? <span class="field-error">{props.error}</span> : props.hint ? <span class="hint">{props.hint}</span> : null}
    </label>
  );
}

function SignInForm() {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const [mode, setMode] = useState<'register' | 'login'>('register');
  const [email, setEmail] = useState('');
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [errors, setErrors] = useState<{ email?: string; username?: string; password?: string }>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [forgot, setForgot] = useState(false);
  const emailRef = useRef<HTMLInputElement>(null);
  const offline = store.online === false;
  const webBase = String(store.app?.settings?.webBaseUrl ?? '');

  useEffect(() => {
    if (store.route === 'settings:account') emailRef.current?.focus();
  }, [store.route]);

  const switchMode = () => {
    setMode(mode === 'register' ? 'login' : 'register');
    setErrors({});
    setFailure(null);
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy || offline) return;
    const found: typeof errors = {};
    if (!isValidEmail(email)) found.email = t('account.errors.email');
    if (mode === 'register' && !isValidUsername(username)) found.username = t('account.errors.username');
    if (mode === 'register' ? !isValidNewPassword(password) : !isValidLoginPassword(password)) {
      found.password = t(mode === 'register' ? 'account.errors.password' : 'account.errors.passwordRequired');
    }
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setBusy(true);
    setFailure(null);
    try {
      const answer = (await (mode === 'register'
        ? store.api.register({ email: cleanEmail(email), password, username: cleanUsername(username) })
        : store.api.login({ email: cleanEmail(email), password }))) as AuthAnswer;
      const user = answer?.user ?? {};
      await bridge.setAccount({
        token: answer?.token ?? null,
        userId: user.id ?? null,
        email: user.email ?? null,
        username: user.profile?.username ?? null,
        isAnonymous: user.isAnonymous ?? false,
      });
      await store.refreshState();
      toasts.success(t(mode === 'register' ? 'account.welcomeNew' : 'account.welcomeBack'));
      setPassword('');
    } catch (error) {
      setFailure(accountErrorText(error, t));
    } finally {
      setBusy(false);
    }
  };

  const [legalBefore, legalMiddle, legalAfter] = t('account.legal').split(/\{terms\}|\{privacy\}/);
  return (
    <form class="account-form" onSubmit={submit} noValidate>
      <h3>{t(mode === 'register' ? 'account.registerTitle' : 'account.loginTitle')}</h3>
      <p class="sub">{t(mode === 'register' ? 'account.registerIntro' : 'account.loginIntro')}</p>
      {failure ? <p class="form-error" role="alert">{failure}</p> : null}
      <Field label={t('account.email')} error={errors.email}>
        <input
          ref={emailRef}
          class="input"
          type="email"
          name="email"
          autocomplete="email"
          aria-label={t('account.email')}
          value={email}
          onInput={(event) => setEmail((event.target as HTMLInputElement).value)}
        />
      </Field>
      {mode === 'register' ? (
        <Field label={t('account.username')} hint={t('account.usernameHint')} error={errors.username}>
          <input
            class="input"
            name="username"
            autocomplete="username"
            aria-label={t('account.username')}
            value={username}
            onInput={(event) => setUsername((event.target as HTMLInputElement).value.toLowerCase())}
          />
        </Field>
      ) : null}
      <Field label={t('account.password')} hint={t('account.passwordHint')} error={errors.password}>
        <PasswordInput
          label={t('account.password')}
          name="password"
          autocomplete={mode === 'register' ? 'new-password' : 'current-password'}
          value={password}
          onInput={(value) => {
            setPassword(value);
            setErrors((current) => ({ ...current, password: undefined }));
          }}
        />
      </Field>
      {mode === 'register' ? <Strength password={password} /> : null}
      {offline ? <p class="warning">{t('account.offline')}</p> : null}
      <button type="submit" class="button primary" disabled={busy || offline}>
        {t(mode === 'register' ? 'account.create' : 'account.logIn')}
      </button>
      {mode === 'register' ? (
        <p class="legal">
          {legalBefore}
          <button type="button" class="link" onClick={() => void openLink(`${webBase}/terms`)}>
            {t('account.terms')}
          </button>
          {legalMiddle}
          <button type="button" class="link" onClick={() => void openLink(`${webBase}/privacy`)}>
            {t('account.privacy')}
          </button>
          {legalAfter}
        </p>
      ) : store.emailEnabled ? (
        <button type="button" class="link" onClick={() => setForgot(true)}>
          {t('account.forgot')}
        </button>
      ) : null}
      <p class="switch-mode">
        {t(mode === 'register' ? 'account.haveAccount' : 'account.newHere')}{' '}
        <button type="button" class="link" onClick={switchMode}>
          {t(mode === 'register' ? 'account.logIn' : 'account.signUp')}
        </button>
      </p>
      {forgot ? <ForgotDialog initial={email} onClose={() => setForgot(false)} /> : null}
    </form>
  );
}

function ForgotDialog(props: { initial: string; onClose: () => void }) {
  const { t } = useI18n();
  const store = useStore();
  const [email, setEmail] = useState(props.initial);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const send = async () => {
    if (!isValidEmail(email)) {
      setError(t('account.errors.email'));
      return;
    }
    setBusy(true);
    try {
      await store.api.forgotPassword(cleanEmail(email));
      setSent(cleanEmail(email));
    } catch (failure) {
      setError(accountErrorText(failure, t));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog title={t('account.forgotTitle')} onClose={props.onClose}>
      {sent ? (
        <>
          <p>{t('account.forgotSent', { email: sent })}</p>
          <div class="dialog-actions">
            <button type="button" class="button primary" onClick={props.onClose}>
              {t('common.ok')}
            </button>
          </div>
        </>
      ) : (
        <>
          <p>{t('account.forgotBody')}</p>
          <input
            class="input"
            type="email"
            aria-label={t('account.email')}
            value={email}
            onInput={(event) => setEmail((event.target as HTMLInputElement).value)}
          />
          {error ? <p class="field-error">{error}</p> : null}
          <div class="dialog-actions">
            <button type="button" class="button" onClick={props.onClose}>
              {t('common.cancel')}
            </button>
            <button type="button" class="button primary" disabled={busy} onClick={() => void send()}>
              {t('account.forgotSend')}
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}

function GuestData() {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const confirm = useConfirm();
  const [running, setRunning] = useState(false);
  const remove = async () => {
    const yes = await confirm({ title: t('account.guestDeleteTitle'), body: t('account.guestDeleteBody'), confirmLabel: t('account.guestDeleteConfirm'), danger: true });
    if (!yes) return;
    setRunning(true);
    try {
      await store.api.deleteAccount({ confirm: true });
      await signOutLocally(store);
      toasts.info(t('account.guestDeleted'));
    } catch (error) {
      toasts.error(accountErrorText(error, t));
    } finally {
      setRunning(false);
    }
  };
  return (
    <div class="guest-data">
      <div class="setting-title">{t('account.guestDeleteTitle')}</div>
      <div class="setting-desc">{t('account.guestDeleteDesc')}</div>
      <button type="button" class="button danger" disabled={running || store.online === false} onClick={() => void remove()}>
        {t('account.guestDeleteConfirm')}
      </button>
    </div>
  );
}

/** The busy flag and the error of a sub-form whose work calls the web service. */
function useFormRun() {
  const { t } = useI18n();
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(accountErrorText(failure, t));
    } finally {
      setBusy(false);
    }
  };
  return { error, setError, busy, run };
}

function SubForm(props: { error: string | null; busy: boolean; submitLabel: string; onSubmit: () => void; onCancel: () => void; children: preact.ComponentChildren }) {
  const { t } = useI18n();
  return (
    <form
      class="sub-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        props.onSubmit();
      }}
    >
      {props.error ? <p class="form-error" role="alert">{props.error}</p> : null}
      {props.children}
      <div class="form-actions">
        <button type="button" class="button" onClick={props.onCancel}>
          {t('common.cancel')}
        </button>
        <button type="submit" class="button primary" disabled={props.busy}>
          {props.submitLabel}
        </button>
      </div>
    </form>
  );
}

function ChangePasswordForm(props: { onDone: () => void }) {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const form = useFormRun();
  const submit = () => {
    if (!isValidLoginPassword(current)) return form.setError(t('account.errors.passwordRequired'));
    if (!isValidNewPassword(next)) return form.setError(t('account.errors.password'));
    void form.run(async () => {
      const answer = (await store.api.changePassword({ currentPassword: current, newPassword: next })) as { token?: string };
      const account = store.app?.account ?? SIGNED_OUT;
      await bridge.setAccount({ ...account, token: answer?.token ?? account.token, isAnonymous: false });
      await store.refreshState();
      toasts.success(t('account.passwordChanged'));
      props.onDone();
    });
  };
  return (
    <SubForm error={form.error} busy={form.busy} submitLabel={t('account.changePassword')} onSubmit={submit} onCancel={props.onDone}>
      <Field label={t('account.currentPassword')}>
        <PasswordInput label={t('account.currentPassword')} autocomplete="current-password" value={current} onInput={setCurrent} />
      </Field>
      <Field label={t('account.newPassword')} hint={t('account.passwordHint')}>
        <PasswordInput label={t('account.newPassword')} autocomplete="new-password" value={next} onInput={setNext} />
      </Field>
      <Strength password={next} />
    </SubForm>
  );
}

function ChangeEmailForm(props: { onDone: () => void }) {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const form = useFormRun();
  const submit = () => {
    if (!isValidEmail(email)) return form.setError(t('account.errors.email'));
    if (!isValidLoginPassword(password)) return form.setError(t('account.errors.passwordRequired'));
    void form.run(async () => {
      await store.api.changeEmail({ newEmail: cleanEmail(email), password });
      toasts.info(t('account.changeEmailSent', { email: cleanEmail(email) }));
      props.onDone();
    });
  };
  return (
    <SubForm error={form.error} busy={form.busy} submitLabel={t('account.changeEmailSend')} onSubmit={submit} onCancel={props.onDone}>
      <Field label={t('account.newEmail')}>
        <input class="input" type="email" aria-label={t('account.newEmail')} value={email} onInput={(event) => setEmail((event.target as HTMLInputElement).value)} />
      </Field>
      <Field label={t('account.changeEmailPassword')}>
        <PasswordInput label={t('account.changeEmailPassword')} autocomplete="current-password" value={password} onInput={setPassword} />
      </Field>
    </SubForm>
  );
}

function DeleteDialog(props: { onClose: () => void }) {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const remove = async () => {
    if (!password) return setError(t('account.errors.passwordRequired'));
    setRunning(true);
    try {
      await store.api.deleteAccount({ password });
      props.onClose();
      await signOutLocally(store);
      toasts.info(t('account.deleted'));
    } catch (failure) {
      setError(accountErrorText(failure, t));
    } finally {
      setRunning(false);
    }
  };
  return (
    <Dialog title={t('account.deleteTitle')} onClose={props.onClose} class="delete-account">
      <p>{t('account.deleteIntro')}</p>
      <ul>
        {t('account.deleteList').split(' · ').map((item) => (
          <li key={item}>{item}</li>
        ))}
      </ul>
      <p>{t('account.deleteKeep')}</p>
      <p class="warning">{t('account.deleteIrreversible')}</p>
      <Field label={t('account.deletePassword')} error={error}>
        <PasswordInput label={t('account.deletePassword')} autocomplete="current-password" value={password} onInput={setPassword} />
      </Field>
      <div class="dialog-actions">
        <button type="button" class="button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        <button type="button" class="button danger" disabled={running || !password} onClick={() => void remove()}>
          {t('account.deleteConfirm')}
        </button>
      </div>
    </Dialog>
  );
}

function RegisteredAccount() {
  const { t } = useI18n();
  const store = useStore();
  const toasts = useToasts();
  const confirm = useConfirm();
  const account = store.app?.account ?? SIGNED_OUT;
  const offline = store.online !== true;
  const [verified, setVerified] = useState<boolean | null>(null);
  const [sending, setSending] = useState(false);
  const [form, setForm] = useState<'password' | 'email' | null>(null);
  const [deleting, setDeleting] = useState(false);

  useEffect(() => {
    if (!store.emailEnabled || store.online !== true || !account.token) return;
    let gone = false;
    store.api.me().then(
      (answer: any) => !gone && setVerified(answer?.user?.emailVerified === true),
      () => {},
    );
    return () => {
      gone = true;
    };
  }, [store.emailEnabled, store.online, account.token, store.dataVersion]);

  const logout = async () => {
    const yes = await confirm({ title: t('account.logoutTitle'), body: t('account.logoutBody'), confirmLabel: t('account.logout') });
    if (!yes) return;
    await store.api.logout().catch(() => {});
    await signOutLocally(store);
    toasts.info(t('account.loggedOut'));
  };
  const logoutAll = async () => {
    const yes = await confirm({ title: t('account.logoutAll'), body: t('account.logoutAllBody'), confirmLabel: t('account.logoutAll'), danger: true });
    if (!yes) return;
    try {
      await store.api.logoutAll();
      await signOutLocally(store);
      toasts.info(t('account.logoutAllDone'));
    } catch (error) {
      toasts.error(accountErrorText(error, t));
    }
  };
  const resend = async () => {
    setSending(true);
    try {
      const answer = (await store.api.sendVerification()) as { alreadyVerified?: boolean };
      if (answer?.alreadyVerified) setVerified(true);
      else toasts.info(t('account.resent'));
    } catch (error) {
      toasts.error(accountErrorText(error, t));
    } finally {
      setSending(false);
    }
  };

  return (
    <div class="account-box">
      <div class="account-head">
        <span class="avatar" aria-hidden="true">
          {avatarLetter(account.username, account.email)}
        </span>
        <div>
          <div class="account-name">@{account.username || t('account.you')}</div>
          <div class="account-email">
            {account.email}
            {verified === null ? null : (
              <span class={`badge ${verified ? 'ok' : 'warn'}`}>{t(verified ? 'account.verified' : 'account.unverified')}</span>
            )}
          </div>
        </div>
        <button type="button" class="button" onClick={() => void logout()}>
          {t('account.logout')}
        </button>
      </div>
      {verified === false ? (
        <div class="setting-row">
          <div class="setting-desc">{t('account.unverifiedHint')}</div>
          <button type="button" class="button" disabled={sending || offline} onClick={() => void resend()}>
            {t('account.resend')}
          </button>
        </div>
      ) : null}
      <div class="setting-row">
        <div class="setting-text">
          <div class="setting-title">{t('account.changePassword')}</div>
          <div class="setting-desc">{t('account.changePasswordDesc')}</div>
        </div>
        <button type="button" class="button" disabled={offline} onClick={() => setForm(form === 'password' ? null : 'password')}>
          {t('account.changePassword')}
        </button>
      </div>
      {form === 'password' ? <ChangePasswordForm onDone={() => setForm(null)} /> : null}
      {store.emailEnabled ? (
        <div class="setting-row">
          <div class="setting-text">
            <div class="setting-title">{t('account.changeEmail')}</div>
            <div class="setting-desc">{t('account.changeEmailDesc')}</div>
          </div>
          <button type="button" class="button" disabled={offline} onClick={() => setForm(form === 'email' ? null : 'email')}>
            {t('account.changeEmail')}
          </button>
        </div>
      ) : null}
      {form === 'email' ? <ChangeEmailForm onDone={() => setForm(null)} /> : null}
      <div class="setting-row">
        <div class="setting-text">
          <div class="setting-title">{t('account.logoutAll')}</div>
          <div class="setting-desc">{t('account.logoutAllDesc')}</div>
        </div>
        <button type="button" class="button" disabled={offline} onClick={() => void logoutAll()}>
          {t('account.logoutAll')}
        </button>
      </div>
      <div class="danger-zone">
        <div class="setting-title">{t('account.danger')}</div>
        <div class="setting-desc">{t('account.deleteDesc')}</div>
        <button type="button" class="button danger" disabled={offline} onClick={() => setDeleting(true)}>
          {t('account.deleteTitle')}
        </button>
      </div>
      {deleting ? <DeleteDialog onClose={() => setDeleting(false)} /> : null}
    </div>
  );
}

export function AccountSection() {
  const { registered, app } = useStore();
  if (registered) return <RegisteredAccount />;
  return (
    <div class="account-section">
      <SignInForm />
      {app?.account?.token ? <GuestData /> : null}
    </div>
  );
}
